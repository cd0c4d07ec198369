#include "midi/system/fluidsynth/FluidSynthSink.h"

#include "core/MidiVocabulary.h"
#include "core/ThreadRole.h"
#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace lumisona::midi {

namespace {

constexpr int ChannelCount = midi::Channels;

std::int64_t nearestBlockBoundary(std::int64_t frame, int blockFrames)
{
    if (frame <= 0)
        return 0;
    return (frame + blockFrames / 2) / blockFrames * blockFrames;
}

} // namespace

FluidSynthSink::FluidSynthSink(std::unique_ptr<FluidSynthDevice> device) : FluidSynthSink(std::move(device), nullptr, 0)
{
}

FluidSynthSink::FluidSynthSink(std::unique_ptr<FluidSynthDevice> device, std::shared_ptr<const StreamClock> clock,
                               std::int64_t latencyMicros)
    : m_device(std::move(device)), m_synth(m_device->synth()), m_clock(std::move(clock)),
      m_latencyFrames(framesFor(latencyMicros)), m_baseGain(fluid_synth_get_gain(m_synth)),
      m_immediate(std::make_unique<ImmediateRing>()), m_longScratch(std::make_unique<std::uint8_t[]>(ImmediateBytes))
{
    m_wantedGain.store(m_baseGain);
    m_appliedGain = m_baseGain;
    auto storage = std::make_unique<Heap>();
    storage->reserve(InitialHeapCapacity);
    m_pending = storage.get();
    m_storages.push_back(std::move(storage));
}

FluidSynthSink::~FluidSynthSink()
{
    // The audio thread renders through this object until the driver is gone.
    m_device.reset();
}

MidiResult FluidSynthSink::openLive(const SynthesizerOptions& options, std::shared_ptr<const StreamClock> clock,
                                    std::shared_ptr<FluidSynthSink>& sink)
{
    std::unique_ptr<FluidSynthDevice> device;
    if (MidiResult result = FluidSynthDevice::open(options, device); result != MidiResult::Ok)
        return result;
    auto created = std::make_shared<FluidSynthSink>(std::move(device), std::move(clock));
    if (MidiResult result = created->startAudio(); result != MidiResult::Ok)
        return result;
    sink = std::move(created);
    return MidiResult::Ok;
}

// From here on the audio thread applies what is sent: it is set before the driver starts, so
// that no sender calls FluidSynth beside the first blocks.
MidiResult FluidSynthSink::startAudio()
{
    if (m_device->audioRunning())
        return MidiResult::Ok;
    {
        std::lock_guard lock(m_immediateMutex);
        m_rendering.store(true, std::memory_order_relaxed);
    }
    const MidiResult started =
        m_device->startAudio([this](int frames, float* left, float* right) { render(frames, left, right); });
    if (started != MidiResult::Ok)
        stopRendering();
    return started;
}

// The audio thread goes on taking what is sent until the driver is gone; what it left is
// applied after that, in order, before anything sent later is applied directly.
void FluidSynthSink::stopAudio()
{
    m_device->stopAudio();
    stopRendering();
}

// No audio thread renders any more: what was handed to it and not applied is applied here.
void FluidSynthSink::stopRendering()
{
    std::lock_guard lock(m_immediateMutex);
    m_rendering.store(false, std::memory_order_relaxed);
    applyImmediate();
}

// Under m_immediateMutex. True when the message went to the audio thread; false when the
// caller applies it itself (no audio thread renders, or the queue is full: the thread-safe
// API orders it against the audio thread then).
bool FluidSynthSink::queueImmediate(std::span<const std::uint8_t> bytes)
{
    return m_rendering.load(std::memory_order_relaxed) && m_immediate->tryPush(0, bytes);
}

// The rendering thread (or the one that stopped it): everything sent at once since the
// last time, in the order it came.
void FluidSynthSink::applyImmediate() noexcept
{
    const float gain = m_wantedGain.load(std::memory_order_relaxed);
    if (gain != m_appliedGain) {
        fluid_synth_set_gain(m_synth, gain);
        m_appliedGain = gain;
    }
    while (const auto message = m_immediate->peek()) {
        if ((*message)[0] == midi::SystemExclusive) {
            message->copyTo(m_longScratch.get());
            fluid_synth_sysex(m_synth, reinterpret_cast<const char*>(m_longScratch.get()) + 1, int(message->size()) - 2,
                              nullptr, nullptr, nullptr, 0);
        } else {
            const std::uint32_t packed = midi::packedWord(*message);
            applyMessage(packed);
            if (m_applyObserver)
                m_applyObserver(packed, m_renderedFrames.load(std::memory_order_relaxed));
        }
        m_immediate->pop();
    }
}

int FluidSynthSink::activeVoices() const { return fluid_synth_get_active_voice_count(m_synth); }

void FluidSynthSink::sendAt(std::uint32_t message, std::int64_t dueMicros) noexcept
{
    std::lock_guard lock(m_sendMutex);
    const std::int64_t frame = m_clock ? liveFrameFor(dueMicros) : framesFor(dueMicros);
    // Only reset changes the generation, and it holds our lock to do so.
    const std::uint64_t generation = m_generation.load(std::memory_order_relaxed);
    handOver({nearestBlockBoundary(frame, BlockFrames), generation, message});
}

bool FluidSynthSink::sendNow(std::uint32_t message)
{
    const midi::WireBytes wire = midi::wireBytes(message);
    if (wire.length == 0)
        return applyMessage(message); // refused, or a data byte: nothing to queue
    std::lock_guard lock(m_immediateMutex);
    return queueImmediate(wire.view()) || applyMessage(message);
}

bool FluidSynthSink::sendLong(const QByteArray& bytes)
{
    // Only system exclusive messages travel as long messages; FluidSynth wants them
    // without the framing bytes.
    const bool framed = bytes.size() >= 2 && static_cast<std::uint8_t>(bytes.front()) == 0xF0 &&
                        static_cast<std::uint8_t>(bytes.back()) == 0xF7;
    if (!framed)
        return false;
    std::lock_guard lock(m_immediateMutex);
    if (queueImmediate(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()))))
        return true;
    return fluid_synth_sysex(m_synth, bytes.constData() + 1, int(bytes.size()) - 2, nullptr, nullptr, nullptr, 0) ==
           FLUID_OK;
}

void FluidSynthSink::reset()
{
    std::lock_guard lock(m_sendMutex);
    m_anchored = false;
    m_handedAny = false;
    m_generation.fetch_add(1, std::memory_order_seq_cst);
    {
        // The audio thread applies the notes-off after the events due in the step it is in,
        // and drops every event placed before this from its next step on: no note-on it
        // still applies can come after them, and nothing here waits for it.
        std::lock_guard immediate(m_immediateMutex);
        bool queued = m_rendering.load(std::memory_order_relaxed);
        for (std::uint8_t channel = 0; queued && channel < ChannelCount; ++channel) {
            const std::uint8_t off[3] = {midi::status(midi::ControlChange, channel), midi::cc::AllNotesOff, 0};
            const std::uint8_t controllers[3] = {midi::status(midi::ControlChange, channel),
                                                 midi::cc::ResetAllControllers, 0};
            queued = m_immediate->tryPush(0, off) && m_immediate->tryPush(0, controllers);
        }
        if (queued)
            return;
    }
    // A render step that read the generation before it changed may be handing dropped
    // events to the synth right now. Either the step sees the new generation, or we see
    // it applying and let it finish: the notes-off must come after its note-ons.
    while (m_applying.load(std::memory_order_seq_cst))
        std::this_thread::yield();
    for (int channel = 0; channel < ChannelCount; ++channel) {
        fluid_synth_cc(m_synth, channel, midi::cc::AllNotesOff, 0);
        fluid_synth_cc(m_synth, channel, midi::cc::ResetAllControllers, 0);
    }
}

bool FluidSynthSink::setVolume(std::uint32_t leftRight)
{
    // The synthesizer has one gain: like a device without separate left and right
    // volume, it follows the low word.
    m_volumeLevel = float(leftRight & 0xFFFFu) / float(0xFFFF);
    applyGain();
    return true;
}

void FluidSynthSink::setBaseGain(double gain)
{
    m_baseGain = float(gain);
    applyGain();
}

// The audio thread sets a new gain at its next step; without one, it is set here.
void FluidSynthSink::applyGain()
{
    std::lock_guard lock(m_immediateMutex);
    m_wantedGain.store(m_baseGain * m_volumeLevel, std::memory_order_relaxed);
    if (!m_rendering.load(std::memory_order_relaxed)) {
        fluid_synth_set_gain(m_synth, m_baseGain * m_volumeLevel);
        m_appliedGain = m_baseGain * m_volumeLevel;
    }
}

void FluidSynthSink::render(int frames, float* left, float* right) noexcept
{
    LUMISONA_EXPECT_THREAD(core::onThreadOf(core::ThreadRole::Audio));
    int done = 0;
    while (done < frames) {
        const std::int64_t position = m_renderedFrames.load(std::memory_order_relaxed);
        std::int64_t chunk = frames - done;
        // Said before the generation is read, for reset's sake (see there).
        m_applying.store(true, std::memory_order_seq_cst);
        const bool allTaken = takeHandedEvents();
        applyDueEvents(position);
        // What was sent at once goes after the events due now (see reset).
        if (m_rendering.load(std::memory_order_relaxed))
            applyImmediate();
        m_applying.store(false, std::memory_order_release);
        m_played.store(m_playedHere, std::memory_order_release);
        if (!m_pending->empty())
            chunk = std::min(chunk, m_pending->front().frame - position);
        // Events left in the overflow list may be due soon: look again after a block.
        if (!allTaken)
            chunk = std::min<std::int64_t>(chunk, BlockFrames);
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

std::int64_t FluidSynthSink::outputLatencyMicros() const
{
    // Offline rendering (no clock) places events exactly on the rendered time.
    if (!m_clock)
        return 0;
    return std::llround(double(m_latencyFrames) * 1e6 / m_device->sampleRate()) + m_device->driverBufferMicros();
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
    // An anchor that moved back (the audio server took a burst of sound) must not put a
    // message before one due earlier: a note-off would come before its note-on.
    std::int64_t frame = anchored(dueMicros);
    if (m_handedAny && dueMicros >= m_lastHandedDue)
        frame = std::max(frame, m_lastHandedFrame);
    m_handedAny = true;
    m_lastHandedDue = dueMicros;
    m_lastHandedFrame = frame;
    return frame;
}

// Producers' side, under m_sendMutex.
void FluidSynthSink::handOver(const HandedEvent& event)
{
    ++m_handedOver;
    // Before the event is visible, so that the rendering thread finds room for it.
    provideStorage();
    // Once events wait in the overflow list, later ones must queue behind them there.
    if (!m_overflowing.load(std::memory_order_acquire) && m_ring.tryPush(event))
        return;
    std::lock_guard lock(m_overflowMutex);
    m_overflow.push_back(event);
    m_overflowing.store(true, std::memory_order_release);
}

// Every event handed over and not yet played or dropped may end up in the heap at once:
// when that could be more than the newest storage holds, a storage twice as large goes
// to the rendering thread. Storages are kept until the sink goes, as the rendering thread
// may still be using any of them; doubling keeps them under twice the largest.
void FluidSynthSink::provideStorage()
{
    const std::uint64_t waiting = m_handedOver - m_played.load(std::memory_order_acquire);
    if (waiting <= m_storageCapacity)
        return;
    while (m_storageCapacity < waiting)
        m_storageCapacity *= 2;
    auto storage = std::make_unique<Heap>();
    storage->reserve(m_storageCapacity);
    m_storages.push_back(std::move(storage));
    m_spareStorage.store(m_storages.back().get(), std::memory_order_release);
}

// The rendering thread's side. False when the overflow list was busy and had to wait.
bool FluidSynthSink::takeHandedEvents() noexcept
{
    const std::uint64_t generation = m_generation.load(std::memory_order_seq_cst);
    if (generation != m_seenGeneration) {
        dropPending();
        m_seenGeneration = generation;
    }
    // Read before the ring: when it is set, every event the ring got before the overflow
    // started is there to drain, and no later one goes to the ring until it is cleared,
    // so taking the ring first and the list after keeps arrival order.
    const bool overflowing = m_overflowing.load(std::memory_order_acquire);
    m_ring.drain([this](const HandedEvent& event) { take(event); });
    if (!overflowing)
        return true;
    {
        std::unique_lock lock(m_overflowMutex, std::try_to_lock);
        if (!lock.owns_lock())
            return false;
        // A swap, not a copy: the producers' list keeps growing on their side, and this
        // thread never allocates.
        m_overflow.swap(m_overflowTaken);
        m_overflowing.store(false, std::memory_order_release);
    }
    for (const HandedEvent& event : m_overflowTaken)
        take(event);
    m_overflowTaken.clear();
    return true;
}

void FluidSynthSink::take(const HandedEvent& event) noexcept
{
    if (event.generation < m_seenGeneration) {
        ++m_playedHere; // placed before a reset
        return;
    }
    if (event.generation > m_seenGeneration) {
        // A reset this step has not seen. reset's wait keeps that from happening, but
        // should it, what came before the reset still goes and this event stays.
        dropPending();
        m_seenGeneration = event.generation;
    }
    if (m_pending->size() == m_pending->capacity()) {
        if (Heap* larger = m_spareStorage.exchange(nullptr, std::memory_order_acquire)) {
            larger->assign(m_pending->begin(), m_pending->end());
            m_pending = larger;
        }
    }
    // The producers' count keeps the heap from filling. Were it ever short, growing it here
    // would allocate on the audio thread and could throw into FluidSynth's C callback: the
    // event is counted as lost instead.
    if (m_pending->size() == m_pending->capacity()) {
        ++m_playedHere;
        m_lost.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    m_pending->push_back({event.frame, m_nextOrder++, event.message});
    std::push_heap(m_pending->begin(), m_pending->end(), laterThan);
}

void FluidSynthSink::dropPending() noexcept
{
    m_playedHere += m_pending->size();
    m_pending->clear();
}

void FluidSynthSink::applyDueEvents(std::int64_t position) noexcept
{
    Heap& pending = *m_pending;
    while (!pending.empty() && pending.front().frame <= position) {
        const std::uint32_t message = pending.front().message;
        std::pop_heap(pending.begin(), pending.end(), laterThan);
        pending.pop_back();
        ++m_playedHere;
        applyMessage(message);
        if (m_applyObserver)
            m_applyObserver(message, position);
    }
}

bool FluidSynthSink::applyMessage(std::uint32_t message)
{
    const std::uint32_t status = message & 0xFF;
    const int channel = midi::channelOf(status);
    const int data1 = midi::firstData(message);
    const int data2 = midi::secondData(message);
    // A note-off without a sounding note, or a note on a channel without an instrument,
    // is normal MIDI traffic, not a failure: only malformed messages are refused.
    switch (midi::kindOf(status)) {
    case midi::NoteOff:
        fluid_synth_noteoff(m_synth, channel, data1);
        return true;
    case midi::NoteOn:
        fluid_synth_noteon(m_synth, channel, data1, data2);
        return true;
    case midi::PolyAfterTouch:
        fluid_synth_key_pressure(m_synth, channel, data1, data2);
        return true;
    case midi::ControlChange:
        fluid_synth_cc(m_synth, channel, data1, data2);
        return true;
    case midi::ProgramChange:
        fluid_synth_program_change(m_synth, channel, data1);
        return true;
    case midi::ChannelAfterTouch:
        fluid_synth_channel_pressure(m_synth, channel, data1);
        return true;
    case midi::PitchWheel:
        fluid_synth_pitch_bend(m_synth, channel, data1 | (data2 << 7));
        return true;
    case midi::SystemExclusive: // the system messages
        if (status == 0xFF)
            fluid_synth_system_reset(m_synth);
        // The start and end of system exclusive only come as long messages.
        return status != midi::SystemExclusive && status != midi::EndOfExclusive;
    default:
        return false; // a data byte where the status belongs
    }
}

} // namespace lumisona::midi
