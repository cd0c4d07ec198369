/*
 * Renders a score offline. The channel setup goes to the synthesizer's sink at time zero. Each
 * column up to the end is then rendered at its own time, followed by that column's special events,
 * and the renderer is advanced to that time before the next column. Audio-event files are decoded
 * once per name and placed in a SoundMix, which the renderer pulls through its mixer callback.
 * After the columns, every channel gets all notes off, and rendering runs through a tail before
 * the file is finished.
 */
#include "playback/WavExport.h"

#include "canvas/ScoreCanvas.h"
#include "core/MidiVocabulary.h"
#include "events/ScoreExtent.h"
#include "events/SpecialEventList.h"
#include "midi/ChannelSetup.h"
#include "midi/MidiPortBank.h"
#include "playback/Player.h"
#include "playback/SoundFile.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <memory>

namespace lumisona::playback {

namespace {

// After the last note: long enough for a piano's release and the reverb's tail.
constexpr std::int64_t TailMicros = 2'000'000;
constexpr int ColumnsPerProgressReport = 64;

// Packs status, data1 and data2 into bytes 0, 1 and 2, with the data masked to 7 bits: 0xB0, 10
// and 64 give 0x400AB0.
std::uint32_t shortMessage(std::uint8_t status, int data1, int data2)
{
    return std::uint32_t(status) | (std::uint32_t(data1 & 0x7F) << 8) | (std::uint32_t(data2 & 0x7F) << 16);
}

// The renderer's note events straight to the synthesizer, at the column's time.
class SinkOutput final : public ColumnOutput {
public:
    explicit SinkOutput(midi::EventSink& sink) : m_sink(sink) {}
    void setTime(std::int64_t micros) { m_micros = micros; }
    void emitEvent(int device, std::uint32_t word) override
    {
        // A negative device means the channel is not routed, so its events are dropped.
        if (device >= 0)
            m_sink.sendAt(word, m_micros);
    }

private:
    midi::EventSink& m_sink;
    std::int64_t m_micros = 0;
};

// Sound files of audio events, each added to the mix from its first frame on.
class SoundMix {
public:
    // The shared pointer lets one decoded file be placed at several columns without copying its
    // samples.
    void add(std::shared_ptr<const DecodedSound> sound, std::int64_t firstFrame)
    {
        m_placed.push_back({std::move(sound), firstFrame});
    }
    // The frame just past the end of the last sound; 0 when nothing is placed.
    std::int64_t endFrame() const
    {
        std::int64_t end = 0;
        for (const Placed& p : m_placed)
            end = std::max(end, p.firstFrame + std::int64_t(p.sound->left.size()));
        return end;
    }
    void mix(std::int64_t firstFrame, int frames, float* left, float* right) const
    {
        for (const Placed& p : m_placed) {
            const auto length = std::int64_t(p.sound->left.size());
            const std::int64_t from = std::max(firstFrame, p.firstFrame);
            // Only the overlap of the block and the sound is added onto what the buffers already
            // hold: a 500-frame sound at frame 1000 and a 256-frame block from 1200 add sound
            // frames 200..455 into slots 0..255.
            const std::int64_t to = std::min(firstFrame + frames, p.firstFrame + length);
            for (std::int64_t f = from; f < to; ++f) {
                left[f - firstFrame] += p.sound->left[std::size_t(f - p.firstFrame)];
                right[f - firstFrame] += p.sound->right[std::size_t(f - p.firstFrame)];
            }
        }
    }

private:
    struct Placed {
        std::shared_ptr<const DecodedSound> sound;
        std::int64_t firstFrame;
    };
    std::vector<Placed> m_placed;
};

} // namespace

WavExportSettings WavExportSettings::fromProgram(const midi::ChannelSetup& channels, const midi::MidiPortBank& ports,
                                                 const Player& player, std::uint32_t background)
{
    WavExportSettings s;
    for (int c = 0; c < midi::ChannelSetup::Channels; ++c) {
        const midi::ChannelState& state = channels.channel(c);
        const auto i = std::size_t(c);
        // A channel on an output device that is not selected is exported as not heard.
        s.routes[i] = ChannelRoute{ports.outputSelected(state.device) ? state.device : -1, state.enabled};
        // A program counts only with a program channel and an instrument within 0..DataMax;
        // otherwise it is -1.
        const bool hasProgram = state.programChannel >= 0 && state.instrument >= 0 && state.instrument <= midi::DataMax;
        s.programs[i] = hasProgram ? state.instrument : -1;
        s.programChannels[i] = state.programChannel;
        s.pans[i] = state.pan;
        s.volumes[i] = state.volume;
    }
    s.polyphonyLimit = player.polyphonyLimit();
    s.background = background;
    s.timing = {player.tempo(), player.timeDivision()};
    return s;
}

WavExportResult exportWav(const QString& path, const canvas::ScoreCanvas& canvas,
                          const events::SpecialEventList& events, const WavExportSettings& settings,
                          const midi::OfflineRendererFactory& renderers,
                          const std::function<bool(int permille)>& progress)
{
    WavExportResult result;
    if (!renderers) {
        result.outcome = core::Result::failed(core::ProblemKind::NoSynthesizer,
                                              QStringLiteral("No hay sintetizador con que grabar el sonido."));
        return result;
    }
    const std::shared_ptr<midi::OfflineRenderer> renderer = renderers(path, settings.synth, result.outcome);
    // The factory has already written its reason into result.outcome.
    if (!renderer)
        return result;
    const std::shared_ptr<midi::EventSink> sink = renderer->sink();
    const double rate = renderer->sampleRate();

    // The channel setup Play finds on the devices: programs, pans and volumes.
    for (int c = 0; c < midi::ChannelSetup::Channels; ++c) {
        const auto i = std::size_t(c);
        if (settings.routes[i].device < 0)
            continue;
        // The program change goes to the channel's program channel, but pan and volume go to
        // channel c itself, all at time 0 before any note.
        if (settings.programs[i] >= 0 && settings.programChannels[i] >= 0)
            sink->sendAt(shortMessage(midi::status(midi::ProgramChange, settings.programChannels[i] & 0x0F),
                                      settings.programs[i], 0),
                         0);
        sink->sendAt(shortMessage(midi::status(midi::ControlChange, c), midi::cc::Pan, settings.pans[i]), 0);
        sink->sendAt(shortMessage(midi::status(midi::ControlChange, c), midi::cc::Volume, settings.volumes[i]), 0);
    }

    ColumnRenderer columns;
    columns.setRoutes(settings.routes);
    columns.setPolyphonyLimit(settings.polyphonyLimit);
    columns.resetRows(settings.background);
    columns.setColourRules(settings.colourRules);
    SinkOutput output(*sink);
    SoundMix sounds;
    QHash<QString, std::shared_ptr<const DecodedSound>> decoded;

    // The callback refers to the local mix, which outlives every renderUntil and finish call
    // below.
    renderer->setMixer(
        [&sounds](std::int64_t first, int frames, float* l, float* r) { sounds.mix(first, frames, l, r); });

    const double columnMicros = settings.timing.columnMicros();
    // A column's start in rounded microseconds: at 30000 us per column, column 100 falls at
    // 3,000,000.
    const auto timeOf = [columnMicros](int column) { return std::llround(double(column) * columnMicros); };
    // Play ends two columns after the last used one, and never sounds the last column.
    const int endColumn = std::min(canvas.width() - 1, lastUsedColumn(canvas, events, 0) + 2);
    int cursor = 0;
    // With a last used column of 40 on a 1000-column canvas, columns 0..41 are rendered.
    for (int column = 0; column < endColumn; ++column) {
        const std::int64_t at = timeOf(column);
        output.setTime(at);
        columns.render(canvas, column, output);
        // One pass through the list in order: an entry whose column is already behind is passed
        // over instead of being sent late, and so is one on a channel that is not heard.
        for (; cursor < events.count() && events.at(cursor).column <= column; ++cursor) {
            const events::SpecialEvent e = events.at(cursor);
            if (e.column < column || settings.routes[std::size_t(e.channel & 0x0F)].device < 0)
                continue;
            if (e.kindNumber() == events::eventkind::Audio) {
                const QString file = events.mediaName(e.mediaIndex());
                auto found = decoded.find(file);
                // Each file name is decoded once, failures included, so a bad file is reported
                // once however often it is used.
                if (found == decoded.end())
                    found = decoded.insert(file, std::make_shared<DecodedSound>(decodeWavFile(file, rate)));
                if ((*found)->ok())
                    sounds.add(*found, std::llround(double(at) * rate / 1e6));
                else if (!result.skippedSounds.contains((*found)->error))
                    result.skippedSounds.append((*found)->error);
            } else if (e.kindNumber() != events::eventkind::Video) {
                // Only the low three bytes go to the synthesizer, as a short message at the
                // column's time.
                sink->sendAt(e.event & 0x00FFFFFFu, at);
            }
        }
        // Synthesizes up to this column's time before the next column's events are queued.
        if (result.outcome = renderer->renderUntil(at); !result.outcome)
            return result;
        // Every 64th column, e.g. column 128 of 512 reports 250; the 64-bit product keeps column *
        // 1000 from overflowing, and the loop never runs with endColumn 0.
        if (column % ColumnsPerProgressReport == 0 && progress && !progress(int(qint64(column) * 1000 / endColumn))) {
            result.cancelled = true;
            return result;
        }
    }
    // Play's stop silences every channel.
    const std::int64_t end = timeOf(std::max(endColumn, 0));
    // All 16 channels get it, routed or not.
    for (int c = 0; c < midi::ChannelSetup::Channels; ++c)
        sink->sendAt(shortMessage(midi::status(midi::ControlChange, c), midi::cc::AllNotesOff, 0), end);
    // The last sound's end in microseconds; rendering goes on to it or to two seconds past the
    // stop, whichever is later.
    const std::int64_t soundsEnd = std::llround(double(sounds.endFrame()) * 1e6 / rate);
    if (result.outcome = renderer->renderUntil(std::max(end + TailMicros, soundsEnd)); !result.outcome)
        return result;
    // Frames written, from the renderer's clock: 2,000,000 us at 48000 Hz gives 96000 frames.
    result.frames = std::llround(double(renderer->nowMicros()) * rate / 1e6);
    if (result.outcome = renderer->finish(); !result.outcome)
        return result;
    // The callback's answer is not checked here, so it cannot cancel at this point.
    if (progress)
        progress(1000);
    return result;
}

} // namespace lumisona::playback
