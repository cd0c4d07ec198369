#include "midi/system/fluidsynth/FluidSynthSink.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int ChannelCount = 16;
constexpr int AllNotesOff = 123;
constexpr int ResetAllControllers = 121;

std::int64_t nearestBlockBoundary(std::int64_t frame, int blockFrames)
{
    if (frame <= 0)
        return 0;
    return (frame + blockFrames / 2) / blockFrames * blockFrames;
}

} // namespace

FluidSynthSink::FluidSynthSink(std::unique_ptr<FluidSynthDevice> device)
    : FluidSynthSink(std::move(device), nullptr, 0)
{
}

FluidSynthSink::FluidSynthSink(std::unique_ptr<FluidSynthDevice> device, std::shared_ptr<const StreamClock> clock,
                               std::int64_t latencyMicros)
    : m_device(std::move(device)),
      m_synth(m_device->synth()),
      m_clock(std::move(clock)),
      m_latencyFrames(framesFor(latencyMicros)),
      m_baseGain(fluid_synth_get_gain(m_synth))
{
}

FluidSynthSink::~FluidSynthSink()
{
    // The audio thread renders through this object until the driver is gone.
    m_device.reset();
}

MidiResult FluidSynthSink::openLive(const FluidSynthOptions& options, std::shared_ptr<const StreamClock> clock,
                                    std::shared_ptr<FluidSynthSink>& sink)
{
    std::unique_ptr<FluidSynthDevice> device;
    if (MidiResult result = FluidSynthDevice::open(options, device); result != midiresult::Ok)
        return result;
    FluidSynthDevice* raw = device.get();
    auto created = std::make_shared<FluidSynthSink>(std::move(device), std::move(clock));
    FluidSynthSink* target = created.get();
    MidiResult result = raw->startAudio([target](int frames, float* left, float* right) {
        target->render(frames, left, right);
    });
    if (result != midiresult::Ok)
        return result;
    sink = std::move(created);
    return midiresult::Ok;
}

void FluidSynthSink::sendAt(std::uint32_t message, std::int64_t dueMicros)
{
    std::lock_guard lock(m_mutex);
    const std::int64_t frame = m_clock ? liveFrameFor(dueMicros) : framesFor(dueMicros);
    m_pending.push_back({nearestBlockBoundary(frame, BlockFrames), m_nextOrder++, message});
    std::push_heap(m_pending.begin(), m_pending.end(), laterThan);
}

bool FluidSynthSink::sendNow(std::uint32_t message)
{
    std::lock_guard lock(m_mutex);
    return applyMessage(message);
}

bool FluidSynthSink::sendLong(const QByteArray& bytes)
{
    // Only system exclusive messages travel as long messages; FluidSynth wants them
    // without the framing bytes.
    const bool framed = bytes.size() >= 2 && static_cast<std::uint8_t>(bytes.front()) == 0xF0 &&
                        static_cast<std::uint8_t>(bytes.back()) == 0xF7;
    if (!framed)
        return false;
    std::lock_guard lock(m_mutex);
    return fluid_synth_sysex(m_synth, bytes.constData() + 1, int(bytes.size()) - 2, nullptr, nullptr, nullptr,
                             0) == FLUID_OK;
}

void FluidSynthSink::reset()
{
    std::lock_guard lock(m_mutex);
    m_pending.clear();
    m_anchored = false;
    for (int channel = 0; channel < ChannelCount; ++channel) {
        fluid_synth_cc(m_synth, channel, AllNotesOff, 0);
        fluid_synth_cc(m_synth, channel, ResetAllControllers, 0);
    }
}

bool FluidSynthSink::setVolume(std::uint32_t leftRight)
{
    // The synthesizer has one gain: like a device without separate left and right
    // volume, it follows the low word.
    const float level = float(leftRight & 0xFFFFu) / float(0xFFFF);
    std::lock_guard lock(m_mutex);
    fluid_synth_set_gain(m_synth, m_baseGain * level);
    return true;
}

void FluidSynthSink::render(int frames, float* left, float* right)
{
    int done = 0;
    while (done < frames) {
        const std::int64_t position = m_renderedFrames.load(std::memory_order_relaxed);
        std::int64_t chunk = frames - done;
        {
            std::lock_guard lock(m_mutex);
            applyDueEvents(position);
            if (!m_pending.empty())
                chunk = std::min(chunk, m_pending.front().frame - position);
        }
        float* dry[2] = {left + done, right + done};
        float* effects[4] = {left + done, right + done, left + done, right + done};
        fluid_synth_process(m_synth, int(chunk), 4, effects, 2, dry);
        m_renderedFrames.store(position + chunk, std::memory_order_release);
        done += int(chunk);
    }
}

bool FluidSynthSink::laterThan(const PendingEvent& a, const PendingEvent& b)
{
    return a.frame != b.frame ? a.frame > b.frame : a.order > b.order;
}

std::int64_t FluidSynthSink::framesFor(std::int64_t micros) const
{
    return std::llround(double(micros) * m_device->sampleRate() / 1e6);
}

std::int64_t FluidSynthSink::liveFrameFor(std::int64_t dueMicros)
{
    const std::int64_t nowMicros = m_clock->nowMicros();
    const std::int64_t estimate = renderedFrames() + m_latencyFrames + framesFor(dueMicros - nowMicros);
    const auto anchored = [this](std::int64_t due) { return m_anchorFrame + framesFor(due - m_anchorMicros); };
    if (!m_anchored || std::llabs(anchored(dueMicros) - estimate) > m_latencyFrames) {
        m_anchorMicros = dueMicros;
        m_anchorFrame = estimate;
        m_anchored = true;
    }
    return anchored(dueMicros);
}

void FluidSynthSink::applyDueEvents(std::int64_t position)
{
    while (!m_pending.empty() && m_pending.front().frame <= position) {
        applyMessage(m_pending.front().message);
        std::pop_heap(m_pending.begin(), m_pending.end(), laterThan);
        m_pending.pop_back();
    }
}

bool FluidSynthSink::applyMessage(std::uint32_t message)
{
    const int status = int(message & 0xFF);
    const int channel = status & 0x0F;
    const int data1 = int((message >> 8) & 0x7F);
    const int data2 = int((message >> 16) & 0x7F);
    // A note-off without a sounding note, or a note on a channel without an instrument,
    // is normal MIDI traffic, not a failure: only malformed messages are refused.
    switch (status & 0xF0) {
    case 0x80:
        fluid_synth_noteoff(m_synth, channel, data1);
        return true;
    case 0x90:
        fluid_synth_noteon(m_synth, channel, data1, data2);
        return true;
    case 0xA0:
        fluid_synth_key_pressure(m_synth, channel, data1, data2);
        return true;
    case 0xB0:
        fluid_synth_cc(m_synth, channel, data1, data2);
        return true;
    case 0xC0:
        fluid_synth_program_change(m_synth, channel, data1);
        return true;
    case 0xD0:
        fluid_synth_channel_pressure(m_synth, channel, data1);
        return true;
    case 0xE0:
        fluid_synth_pitch_bend(m_synth, channel, data1 | (data2 << 7));
        return true;
    case 0xF0:
        if (status == 0xFF)
            fluid_synth_system_reset(m_synth);
        // The start and end of system exclusive only come as long messages.
        return status != 0xF0 && status != 0xF7;
    default:
        return false; // a data byte where the status belongs
    }
}
