/*
 * Renders the built-in synthesizer offline into a 16-bit stereo PCM WAV file. create opens a
 * FluidSynth device, wraps it in a FluidSynthSink and writes a header with a zero data size, so
 * samples start at byte 44. renderUntil pulls frames in chunks of at most 4096, lets the optional
 * mixer add to the float buffers, then converts and appends them. nowMicros counts only frames
 * already rendered, so this clock moves only when renderUntil runs. finish seeks back, writes the
 * real sizes into the header and commits the save file; after that, renderUntil and finish both
 * fail.
 */
#include "midi/system/fluidsynth/WavRenderer.h"

#include "core/FileWriting.h"

#include "midi/system/fluidsynth/FluidSynthSink.h"

#include <QDir>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <vector>

namespace lumisona::midi {

namespace {

constexpr int ChunkFrames = 4096;
constexpr int AudioChannels = 2;
constexpr int BytesPerSample = 2;
constexpr int BytesPerFrame = AudioChannels * BytesPerSample;
// 12 bytes of RIFF header, 24 of fmt chunk and 8 of data chunk header.
constexpr int HeaderBytes = 44;
// The RIFF size field counts everything after itself in 32 bits.
constexpr std::uint64_t MaxDataBytes = 0xFFFFFFFFull - (HeaderBytes - 8);

// Fields go in order through a moving pointer; at 48000 Hz the byte rate is 48000 * 4 = 192000.
std::array<char, HeaderBytes> wavHeader(std::uint32_t sampleRate, std::uint32_t dataBytes)
{
    std::array<char, HeaderBytes> header{};
    char* p = header.data();
    const auto tag = [&p](const char* text) {
        std::copy(text, text + 4, p);
        p += 4;
    };
    const auto u32 = [&p](std::uint32_t value) {
        qToLittleEndian(value, p);
        p += 4;
    };
    const auto u16 = [&p](std::uint16_t value) {
        qToLittleEndian(value, p);
        p += 2;
    };
    tag("RIFF");
    // The RIFF size excludes the RIFF tag and this field itself: data bytes plus 36.
    u32(dataBytes + HeaderBytes - 8);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1); // integer PCM
    u16(AudioChannels);
    u32(sampleRate);
    u32(sampleRate * BytesPerFrame);
    u16(BytesPerFrame);
    u16(8 * BytesPerSample);
    tag("data");
    u32(dataBytes);
    return header;
}

// Clamping before scaling makes loud samples saturate instead of wrapping: 1.5 gives 32767, and
// -1.0 gives -32767, so -32768 never appears.
qint16 toPcm16(float sample) { return qint16(std::lrint(std::clamp(sample, -1.0f, 1.0f) * 32767.0f)); }

} // namespace

std::shared_ptr<WavRenderer> WavRenderer::create(const QString& path, const SynthesizerOptions& options,
                                                 core::Result& failure)
{
    std::unique_ptr<FluidSynthDevice> device;
    if (MidiResult result = FluidSynthDevice::open(options, device); result != MidiResult::Ok) {
        failure = core::Result::failed(core::ProblemKind::NoSynthesizer,
                                       standardMidiErrorText(result).value_or(
                                           QStringLiteral("No se pudo poner en marcha el sintetizador interno.")));
        return nullptr;
    }
    std::shared_ptr<WavRenderer> renderer(new WavRenderer(path, std::make_shared<FluidSynthSink>(std::move(device))));
    if (!renderer->m_file.open(QIODevice::WriteOnly) || !renderer->writeHeader(0)) {
        failure = core::Result::failed(core::ProblemKind::FileNotWritten, renderer->writeErrorText());
        return nullptr;
    }
    return renderer;
}

WavRenderer::WavRenderer(const QString& path, std::shared_ptr<FluidSynthSink> sink)
    : m_sink(std::move(sink)), m_file(path)
{
}

WavRenderer::~WavRenderer() = default;

std::shared_ptr<EventSink> WavRenderer::sink() const { return m_sink; }

std::int64_t WavRenderer::nowMicros() const
{
    // Frames over rate, e.g. 96000 frames at 48000 Hz gives 2000000 microseconds.
    return std::int64_t(double(m_sink->renderedFrames()) * 1e6 / m_sink->sampleRate());
}

double WavRenderer::sampleRate() const { return m_sink->sampleRate(); }

core::Result WavRenderer::renderUntil(std::int64_t micros)
{
    if (m_finished)
        return core::Result::failed(QStringLiteral("El archivo WAV ya está cerrado."));
    // Rounded to a frame, e.g. 1000000 µs at 44100 Hz is 44100 frames: ten chunks of 4096 and a
    // last one of 3140. A target already reached writes nothing.
    const std::int64_t target = std::llround(double(micros) * m_sink->sampleRate() / 1e6);
    while (m_sink->renderedFrames() < target) {
        const int frames = int(std::min<std::int64_t>(ChunkFrames, target - m_sink->renderedFrames()));
        if (core::Result written = writeFrames(frames); !written)
            return written;
    }
    return {};
}

core::Result WavRenderer::writeFrames(int frames)
{
    // Checked before rendering, so a refused chunk leaves the sink and file untouched and
    // m_dataBytes always fits the 32-bit header field in finish.
    if (m_dataBytes + std::uint64_t(frames) * BytesPerFrame > MaxDataBytes)
        return core::Result::failed(core::ProblemKind::TooLarge,
                                    QStringLiteral("La grabación es demasiado larga para un archivo WAV."));
    const auto count = std::size_t(frames);
    std::vector<float> left(count, 0.0f);
    std::vector<float> right(count, 0.0f);
    // Read before render, which advances renderedFrames; the mixer gets the position of the
    // chunk's first frame.
    const std::int64_t firstFrame = m_sink->renderedFrames();
    m_sink->render(frames, left.data(), right.data());
    if (m_mixer)
        m_mixer(firstFrame, frames, left.data(), right.data());
    std::vector<qint16> pcm(count * AudioChannels);
    for (std::size_t i = 0; i < count; ++i) {
        // Interleaved left then right, one 4-byte frame each, as the header's block align says.
        qToLittleEndian(toPcm16(left[i]), &pcm[2 * i]);
        qToLittleEndian(toPcm16(right[i]), &pcm[2 * i + 1]);
    }
    const qint64 bytes = qint64(pcm.size() * sizeof(qint16));
    // Cleared so writeErrorText reports only a reason set by this write.
    errno = 0;
    if (m_file.write(reinterpret_cast<const char*>(pcm.data()), bytes) != bytes)
        return core::Result::failed(core::ProblemKind::FileNotWritten, writeErrorText());
    m_dataBytes += std::uint64_t(bytes);
    return {};
}

core::Result WavRenderer::finish()
{
    if (m_finished)
        return core::Result::failed(QStringLiteral("El archivo WAV ya está cerrado."));
    // Set before trying, so after a failed finish the file is not written again.
    m_finished = true;
    // The explicit flush matters: commit() does not notice a buffered write that the disk
    // refused, and would put a cut-off file in place of an earlier one.
    errno = 0;
    if (!m_file.flush() || !m_file.seek(0) || !writeHeader(std::uint32_t(m_dataBytes)) || !m_file.flush() ||
        !m_file.commit())
        return core::Result::failed(core::ProblemKind::FileNotWritten, writeErrorText());
    return {};
}

bool WavRenderer::writeHeader(std::uint32_t dataBytes)
{
    const auto header = wavHeader(std::uint32_t(std::lround(m_sink->sampleRate())), dataBytes);
    return m_file.write(header.data(), header.size()) == qint64(header.size());
}

QString WavRenderer::writeErrorText() const
{
    // Read first, before building the text can change errno.
    const int error = errno;
    return QStringLiteral("No se pudo escribir el archivo %1.\n%2.")
        .arg(QDir::toNativeSeparators(m_file.fileName()), core::systemReason(error, m_file.errorString()));
}

} // namespace lumisona::midi
