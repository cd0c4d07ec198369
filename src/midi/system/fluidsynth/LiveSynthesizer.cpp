#include "midi/system/fluidsynth/LiveSynthesizer.h"

#include "core/MidiVocabulary.h"
#include "core/ThreadRole.h"
#include "midi/system/fluidsynth/FluidSynthDevice.h"
#include "midi/system/fluidsynth/FluidSynthSink.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <system_error>

namespace lumisona::midi {

namespace {

const QString ProblemTitle = QStringLiteral("Lumisona");
constexpr auto IdleCheck = std::chrono::milliseconds(250);
// While a stream plays, the synthesizer's thread looks this often for timed messages the
// scheduler left in the backlog (its wake-up can be missed by a hair): well within the time
// a message is handed over ahead.
constexpr auto BacklogCheck = std::chrono::milliseconds(5);
// How long a started output may take to render its first block before what waited for it
// goes anyway.
constexpr auto FirstRenderWait = std::chrono::seconds(5);
// After an output failed to start, messages go without sound for this long before one
// tries again (a play tries at once).
constexpr std::int64_t RetryStartMicros = 2'000'000;

// A message that sounds (a note, its pressure), as opposed to one that sets a channel up.
bool sounds(std::uint32_t message)
{
    const std::uint8_t kind = midi::kindOf(message);
    return kind == midi::NoteOff || kind == midi::NoteOn || kind == midi::PolyAfterTouch;
}
constexpr int BankSelect = 0;
constexpr int BankSelectLow = 32;
constexpr int FirstChannelMode = 120; // All Sound Off and the other mode messages

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

std::atomic<int> g_outputsBeingLetGo{0};

} // namespace

LiveSynthesizer::ChannelMemory::ChannelMemory() { forgetAll(); }

void LiveSynthesizer::ChannelMemory::forgetAll()
{
    for (auto& channel : controllers)
        channel.fill(-1);
    programs.fill(-1);
    pitchWheels.fill(-1);
    pressures.fill(-1);
}

void LiveSynthesizer::ChannelMemory::remember(std::uint32_t message)
{
    const std::uint32_t status = message & 0xFF;
    const auto channel = std::size_t(midi::channelOf(status));
    const int data1 = midi::firstData(message);
    const int data2 = midi::secondData(message);
    switch (midi::kindOf(status)) {
    case midi::ControlChange:
        if (data1 < FirstChannelMode)
            controllers[channel][std::size_t(data1)] = std::int16_t(data2);
        else if (data1 == midi::cc::ResetAllControllers)
            controllers[channel].fill(-1), pitchWheels[channel] = -1, pressures[channel] = -1;
        break;
    case midi::ProgramChange:
        programs[channel] = std::int16_t(data1);
        break;
    case midi::ChannelAfterTouch:
        pressures[channel] = std::int16_t(data1);
        break;
    case midi::PitchWheel:
        pitchWheels[channel] = data1 | (data2 << 7);
        break;
    default:
        if (status == 0xFF) // System Reset
            forgetAll();
        break;
    }
}

// Bank selects before the program they select, the other controllers after it.
std::vector<std::uint32_t> LiveSynthesizer::ChannelMemory::messages() const
{
    std::vector<std::uint32_t> out;
    const auto controller = [&out](int channel, int number, int value) {
        out.push_back(
            midi::word(midi::status(midi::ControlChange, channel), std::uint32_t(number), std::uint32_t(value)));
    };
    for (int c = 0; c < midi::Channels; ++c) {
        const auto& values = controllers[std::size_t(c)];
        for (int number : {BankSelect, BankSelectLow})
            if (values[std::size_t(number)] >= 0)
                controller(c, number, values[std::size_t(number)]);
        if (const int program = programs[std::size_t(c)]; program >= 0)
            out.push_back(midi::word(midi::status(midi::ProgramChange, c), std::uint32_t(program), 0));
        for (int number = 0; number < FirstChannelMode; ++number)
            if (number != BankSelect && number != BankSelectLow && values[std::size_t(number)] >= 0)
                controller(c, number, values[std::size_t(number)]);
        if (const int wheel = pitchWheels[std::size_t(c)]; wheel >= 0)
            out.push_back(
                midi::word(midi::status(midi::PitchWheel, c), std::uint32_t(wheel), std::uint32_t(wheel >> 7)));
        if (const int pressure = pressures[std::size_t(c)]; pressure >= 0)
            out.push_back(midi::word(midi::status(midi::ChannelAfterTouch, c), std::uint32_t(pressure), 0));
    }
    return out;
}

LiveSynthesizer::LiveSynthesizer(SynthesizerOptions options, std::shared_ptr<const StreamClock> clock,
                                 ProblemHandler problems)
    : m_options(std::move(options)), m_clock(std::move(clock)), m_problems(std::move(problems)),
      m_wanted(m_options.soundFont), m_baseGain(m_options.gain)
{
    m_thread = std::thread([this] { loadingLoop(); });
}

LiveSynthesizer::~LiveSynthesizer()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

int LiveSynthesizer::outputsBeingLetGo() { return g_outputsBeingLetGo.load(); }

LiveSynthesizer::State LiveSynthesizer::state() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

void LiveSynthesizer::switchSoundFont(const QString& path)
{
    {
        std::lock_guard lock(m_mutex);
        m_wanted = path;
        if (!m_sink)
            m_state = State::Loading; // after a failure, trying again
    }
    m_changed.notify_all();
}

QString LiveSynthesizer::soundFontPath() const
{
    std::lock_guard lock(m_mutex);
    return m_sink ? m_sink->device().soundFontPath() : QString();
}

void LiveSynthesizer::setBaseGain(double gain)
{
    std::lock_guard lock(m_mutex);
    m_baseGain = gain;
    if (m_sink)
        m_sink->setBaseGain(gain);
}

bool LiveSynthesizer::audioRunning() const
{
    std::lock_guard lock(m_mutex);
    return m_sink && m_output == Output::Sounding;
}

bool LiveSynthesizer::audioReleased() const
{
    std::lock_guard lock(m_mutex);
    return m_sink && m_output == Output::Resting;
}

bool LiveSynthesizer::waitUntilLoaded(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [this] { return !m_wanted && !m_loading; });
}

std::shared_ptr<FluidSynthSink> LiveSynthesizer::synthesizer() const
{
    std::lock_guard lock(m_mutex);
    return m_sink;
}

void LiveSynthesizer::loadingLoop()
{
    core::sayThreadRole(core::ThreadRole::Synthesizer);
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        takeBacklog();
        if (m_wanted) {
            SynthesizerOptions options = m_options;
            options.soundFont = *m_wanted;
            m_wanted.reset();
            m_loading = true;
            lock.unlock();
            std::unique_ptr<FluidSynthDevice> device;
            const MidiResult result = FluidSynthDevice::open(options, device);
            std::shared_ptr<FluidSynthSink> fresh;
            if (result == MidiResult::Ok)
                fresh = std::make_shared<FluidSynthSink>(std::move(device), m_clock);
            lock.lock();
            m_loading = false;
            if (m_quit || m_wanted) {
                // Overtaken by a later choice (or the end): this one never plays.
                lock.unlock();
                fresh.reset();
                lock.lock();
            } else if (fresh) {
                takeOver(std::move(fresh), lock);
            } else if (!m_sink) {
                m_state = State::Failed;
                m_waiting.clear();
                tell(lock, standardMidiErrorText(result).value_or(QString()));
            } else {
                const QString asked = options.soundFont.isEmpty() ? QStringLiteral("(automático)") : options.soundFont;
                tell(lock, QStringLiteral("El sintetizador interno no pudo cargar el banco de sonidos %1. Sigue "
                                          "sonando con %2.")
                               .arg(shown(asked), shown(m_sink->device().soundFontPath())));
            }
            m_changed.notify_all();
            continue;
        }
        if (m_output == Output::Starting && m_sink) {
            startOutput(lock);
            m_changed.notify_all();
            continue;
        }
        releaseWhenIdle(lock);
        if (!m_wanted && !m_quit && m_output != Output::Starting)
            m_changed.wait_for(lock, m_streaming > 0 ? BacklogCheck : IdleCheck);
    }
    // The synthesizer goes with its audio thread. A sound server can take a second or two
    // to let a running output go: that is done on a thread of its own, which nothing waits
    // for (the sink holds all it uses).
    std::shared_ptr<FluidSynthSink> last = std::move(m_sink);
    lock.unlock();
    if (last && last->audioRunning()) {
        try {
            g_outputsBeingLetGo.fetch_add(1);
            std::thread([going = std::move(last)]() mutable {
                going.reset();
                g_outputsBeingLetGo.fetch_sub(1);
            }).detach();
        } catch (const std::system_error&) {
            g_outputsBeingLetGo.fetch_sub(1); // no thread to spare: let it go here
        }
    }
    last.reset();
}

// Under the lock. The new synthesizer is told what the channels were told, then what
// waited for it, and sounds from then on; the previous one ends its notes and goes.
void LiveSynthesizer::takeOver(std::shared_ptr<FluidSynthSink> fresh, std::unique_lock<std::mutex>& lock)
{
    std::shared_ptr<FluidSynthSink> previous = std::move(m_sink);
    const bool wasSounding = previous && m_output == Output::Sounding;
    m_sink = std::move(fresh);
    m_output = Output::Resting;
    m_state = State::Ready;
    m_sink->setBaseGain(m_baseGain);
    if (m_volume)
        m_sink->setVolume(*m_volume);
    for (const std::uint32_t message : m_channels.messages())
        m_sink->sendNow(message);
    // The previous one sounds on until the new one's output renders.
    if (wasSounding || !m_waiting.empty() || m_streaming > 0) {
        m_output = Output::Starting;
        startOutput(lock);
    }
    if (previous) {
        lock.unlock();
        previous->reset();
        previous.reset();
        lock.lock();
    }
}

LiveSynthesizer::Route LiveSynthesizer::route()
{
    m_silentSince = -1;
    switch (m_output) {
    case Output::Sounding:
        return Route::Now;
    case Output::Resting:
        if (m_audioFailedAt >= 0 && m_clock->nowMicros() - m_audioFailedAt < RetryStartMicros)
            return Route::Nowhere; // told once; tried again a little later, or by a play
        m_output = Output::Starting;
        m_changed.notify_all();
        return Route::Wait;
    case Output::Starting:
        return Route::Wait;
    case Output::Stopping:
        m_audioWanted = true; // taken again as soon as it is gone
        return Route::Wait;
    }
    return Route::Wait;
}

// On the loading thread, under the lock, with a synthesizer whose output is to start. It
// starts without the lock, and once it renders what waited goes to the synthesizer; a
// failure is told once and what waited goes nowhere, as nothing could sound it.
void LiveSynthesizer::startOutput(std::unique_lock<std::mutex>& lock)
{
    LUMISONA_EXPECT_THREAD(core::threadRole() == core::ThreadRole::Synthesizer);
    const std::shared_ptr<FluidSynthSink> sink = m_sink;
    lock.unlock();
    const std::int64_t before = sink->renderedFrames();
    const MidiResult result = sink->startAudio();
    if (result == MidiResult::Ok) {
        // A sound server can take the first block and then wait a second or two before it
        // asks for more (PulseAudio waking an idle sink does), and a driver may fill its
        // whole buffer at once: until twice the driver's buffer has been rendered the
        // output's frames do not follow the clock, and nothing sent could be placed on them.
        const std::int64_t started = std::max<std::int64_t>(
            2 * FluidSynthSink::BlockFrames,
            2 * std::llround(double(sink->device().driverBufferMicros()) * sink->sampleRate() / 1e6));
        const auto giveUp = std::chrono::steady_clock::now() + FirstRenderWait;
        while (sink->renderedFrames() - before < started && std::chrono::steady_clock::now() < giveUp && !m_quit.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    lock.lock();
    m_silentSince = -1;
    if (result != MidiResult::Ok) {
        m_output = Output::Resting;
        m_audioFailedAt = m_clock->nowMicros();
        // Nothing can sound what waited; how it set the channels up still holds.
        for (const Waiting& w : m_waiting)
            if (w.kind != Waiting::Kind::Long && !sounds(w.message))
                m_sink->sendNow(w.message);
        m_waiting.clear();
        if (!m_audioProblemTold) {
            m_audioProblemTold = true;
            tell(lock, standardMidiErrorText(result).value_or(QString()));
        }
        return;
    }
    m_output = Output::Sounding;
    m_audioFailedAt = -1;
    sendWaiting(lock);
}

// Under the lock, the output sounding: what waited goes, in order, keeping its spacing.
// Music placed ahead goes that much later, and the play it belongs to with it; messages
// sent to sound at once (keys played, notes painted) sound from now on as far apart as
// they came.
void LiveSynthesizer::sendWaiting(std::unique_lock<std::mutex>&)
{
    std::vector<Waiting> waiting = std::move(m_waiting);
    m_waiting.clear();
    const std::int64_t now = m_clock->nowMicros();
    const auto firstTimed =
        std::find_if(waiting.begin(), waiting.end(), [](const Waiting& w) { return w.kind == Waiting::Kind::At; });
    if (firstTimed != waiting.end())
        m_delayMicros = std::max(m_delayMicros, now - firstTimed->dueMicros);
    const auto firstNow =
        std::find_if(waiting.begin(), waiting.end(), [](const Waiting& w) { return w.kind == Waiting::Kind::Now; });
    const std::int64_t nowShift = firstNow != waiting.end() ? now - firstNow->dueMicros : 0;
    for (const Waiting& w : waiting) {
        switch (w.kind) {
        case Waiting::Kind::At:
            m_sink->sendAt(w.message, w.dueMicros + m_delayMicros);
            break;
        case Waiting::Kind::Now:
            m_sink->sendAt(w.message, w.dueMicros + nowShift);
            break;
        case Waiting::Kind::Long:
            m_sink->sendLong(w.bytes);
            break;
        }
    }
}

void LiveSynthesizer::noteActivity() { m_lastActivity = m_clock->nowMicros(); }

// Under the lock, on the loading thread. Letting the output go can take the sound server
// a while, so it is done without the lock: what is sent meanwhile waits, and the output is
// taken again right after.
void LiveSynthesizer::releaseWhenIdle(std::unique_lock<std::mutex>& lock)
{
    LUMISONA_EXPECT_THREAD(core::threadRole() == core::ThreadRole::Synthesizer);
    if (!m_sink || m_options.idleReleaseMicros <= 0 || m_streaming > 0 || m_output != Output::Sounding)
        return;
    const std::int64_t now = m_clock->nowMicros();
    if (m_sink->activeVoices() > 0) {
        m_silentSince = -1;
        return;
    }
    if (m_silentSince < 0)
        m_silentSince = now;
    if (now - std::max(m_silentSince, m_lastActivity) < m_options.idleReleaseMicros)
        return;
    const std::shared_ptr<FluidSynthSink> sink = m_sink;
    m_output = Output::Stopping;
    m_audioWanted = false;
    lock.unlock();
    sink->stopAudio();
    lock.lock();
    // Something sent meanwhile waits: the loop starts the output again for it.
    m_output = m_audioWanted ? Output::Starting : Output::Resting;
    m_changed.notify_all();
}

void LiveSynthesizer::tell(std::unique_lock<std::mutex>& lock, const QString& text)
{
    if (!m_problems || text.isEmpty())
        return;
    lock.unlock();
    m_problems(ProblemTitle, text);
    lock.lock();
}

void LiveSynthesizer::sendAt(std::uint32_t message, std::int64_t dueMicros) noexcept
{
    LUMISONA_EXPECT_THREAD(core::onThreadOf(core::ThreadRole::Scheduler));
    std::unique_lock lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        if (m_backlog.tryPush({message, dueMicros})) {
            m_backlogged.fetch_add(1, std::memory_order_relaxed);
            m_changed.notify_all(); // the synthesizer's thread takes it on if nobody else does
            return;
        }
        lock.lock(); // a full backlog (never expected): this once, wait rather than lose it
    }
    takeBacklog();
    sendAtLocked(message, dueMicros);
}

// Under the lock: what the scheduler left while another thread held it goes first, in order.
void LiveSynthesizer::takeBacklog()
{
    m_backlog.drain([this](const Backlogged& left) { sendAtLocked(left.message, left.dueMicros); });
}

void LiveSynthesizer::sendAtLocked(std::uint32_t message, std::int64_t dueMicros)
{
    m_channels.remember(message);
    noteActivity();
    if (!m_sink) {
        if (m_state == State::Loading)
            m_waiting.push_back({Waiting::Kind::At, message, dueMicros, {}});
        return;
    }
    switch (route()) {
    case Route::Now:
        m_sink->sendAt(message, dueMicros + m_delayMicros);
        break;
    case Route::Wait:
        m_waiting.push_back({Waiting::Kind::At, message, dueMicros, {}});
        break;
    case Route::Nowhere:
        if (!sounds(message))
            m_sink->sendNow(message);
        break;
    }
}

std::int64_t LiveSynthesizer::lookaheadMicros() const { return FluidSynthSink::LookaheadMicros; }

bool LiveSynthesizer::sendNow(std::uint32_t message)
{
    if (midi::shortMessageLength(message) == 0)
        return false; // a data byte or system exclusive framing: not a short message
    std::unique_lock lock(m_mutex);
    m_channels.remember(message);
    noteActivity();
    if (!m_sink) {
        if (m_state == State::Loading)
            m_waiting.push_back({Waiting::Kind::Now, message, m_clock->nowMicros(), {}});
        return true; // a synthesizer that failed to load was told once, not at every message
    }
    switch (route()) {
    case Route::Now:
        return m_sink->sendNow(message);
    case Route::Wait:
        m_waiting.push_back({Waiting::Kind::Now, message, m_clock->nowMicros(), {}});
        return true;
    case Route::Nowhere:
        // Without an audio output (told once) nothing sounds, but the channels are set up.
        if (!sounds(message))
            m_sink->sendNow(message);
        break;
    }
    return true;
}

bool LiveSynthesizer::sendLong(const QByteArray& bytes)
{
    // Only system exclusive messages travel as long messages.
    const bool framed = bytes.size() >= 2 && std::uint8_t(bytes.front()) == 0xF0 && std::uint8_t(bytes.back()) == 0xF7;
    if (!framed)
        return false;
    std::unique_lock lock(m_mutex);
    noteActivity();
    if (!m_sink) {
        if (m_state == State::Loading)
            m_waiting.push_back(
                {Waiting::Kind::Long, 0, 0, QByteArray(bytes.constData(), bytes.size())}); // kept: a copy
        return true;
    }
    switch (route()) {
    case Route::Now:
        return m_sink->sendLong(bytes);
    case Route::Wait:
        m_waiting.push_back({Waiting::Kind::Long, 0, 0, QByteArray(bytes.constData(), bytes.size())});
        return true;
    case Route::Nowhere:
        break;
    }
    return true;
}

void LiveSynthesizer::reset()
{
    std::unique_lock lock(m_mutex);
    // Placed before the reset: dropped with the rest.
    m_backlog.drain([](const Backlogged&) {});
    // What waited to sound goes, as events placed ahead do; the rest still applies.
    std::erase_if(m_waiting, [](const Waiting& w) { return w.kind == Waiting::Kind::At; });
    m_delayMicros = 0;
    if (m_sink)
        m_sink->reset();
}

bool LiveSynthesizer::setVolume(std::uint32_t leftRight)
{
    std::lock_guard lock(m_mutex);
    m_volume = leftRight;
    return !m_sink || m_sink->setVolume(leftRight);
}

std::int64_t LiveSynthesizer::outputLatencyMicros() const
{
    std::lock_guard lock(m_mutex);
    // A play that waited for the output sounds that much later; one that waits now, by as
    // much as it has waited so far.
    if (m_sink && m_output == Output::Sounding)
        return m_sink->outputLatencyMicros() + m_delayMicros;
    std::int64_t waited = 0;
    const auto firstTimed =
        std::find_if(m_waiting.begin(), m_waiting.end(), [](const Waiting& w) { return w.kind == Waiting::Kind::At; });
    if (firstTimed != m_waiting.end())
        waited = std::max<std::int64_t>(0, m_clock->nowMicros() - firstTimed->dueMicros);
    return FluidSynthSink::LiveLatencyMicros + std::max(m_delayMicros, waited);
}

void LiveSynthesizer::setStreaming(bool playing)
{
    std::unique_lock lock(m_mutex);
    m_streaming = std::max(0, m_streaming + (playing ? 1 : -1));
    if (m_streaming == 0)
        m_delayMicros = 0;
    noteActivity();
    // Play takes the audio output at once rather than with its first note, and tries
    // again after a failure.
    if (playing)
        m_audioFailedAt = -1;
    if (playing && m_sink)
        route();
    m_changed.notify_all(); // the synthesizer's thread looks at the backlog more often now
}

} // namespace lumisona::midi
