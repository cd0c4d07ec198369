/*
 * Numbers the MIDI devices the program shows. Output 0 is the built-in synthesizer, then come the
 * ports the RtMidi backend lists; inputs are numbered from 0. Each device is placed by
 * arrangeDevices at the number remembered for it. The lists are built lazily: rememberDevices
 * stores the saved numbering and marks the lists stale, the next getter relists through the
 * backend, and refreshDevices relists with every current slot held as chosen. Opening a number
 * resolves its slot to the synthesizer, to Lumisona's own port or to a port by its shown name, and
 * an output's sink is wrapped in a realtime stream.
 */
#include "midi/system/platform/PlatformMidiSystem.h"

#include "midi/system/ScheduledStream.h"
#include "midi/system/SoundFonts.h"
#include "midi/system/fluidsynth/LiveSynthesizer.h"
#include "midi/system/fluidsynth/WavRenderer.h"
#include "midi/system/rtmidi/RtMidiBackend.h"

namespace lumisona::midi {

PlatformMidiSystem::PlatformMidiSystem(SynthesizerOptions synthOptions)
    : m_synthOptions(std::move(synthOptions)), m_ports(std::make_unique<RtMidiBackend>())
{
    // The backend's problems go through tell, so a handler set later with setProblemHandler still
    // gets them, under the same mutex and with the backend's own title.
    m_ports->setProblemHandler([this](const QString& title, const QString& text) { tell(title, text); });
}

// m_synth is a shared_ptr that synthesizer() hands out, so this reset ends the synthesizer only
// when no other owner still holds it.
PlatformMidiSystem::~PlatformMidiSystem()
{
    // Its loading thread may be telling something: it ends while everything is here.
    m_synth.reset();
}

namespace {

// Doubles as the id of device 0, so the synthesizer's id never carries the state suffixes its name
// gets.
const QString SynthesizerName = QStringLiteral("Sintetizador interno (General MIDI)");
// Appended to the shown name of a slot that is missing; the id itself stays bare.
const QString MissingMark = QStringLiteral(" (no está)");

} // namespace

// Example: before = [A chosen, B, C chosen] and now = [C, D] gives [A missing, D, C]: A keeps 0 as
// missing, D fills the hole B left, and C keeps 2. With now = [C] it gives [A missing, B missing,
// C], so C still keeps its number.
std::vector<PlatformMidiSystem::DeviceSlot>
PlatformMidiSystem::arrangeDevices(const std::vector<RememberedDevice>& before, const QStringList& now)
{
    // One empty slot per remembered entry to start with; placed marks the entries of `now` already
    // given a number.
    std::vector<DeviceSlot> numbered(before.size());
    std::vector<bool> placed(std::size_t(now.size()), false);
    // Who is there keeps the number remembered for it.
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i].id.isEmpty())
            continue;
        for (qsizetype j = 0; j < now.size(); ++j) {
            // The placed check stops two remembered entries with the same id from taking one
            // listed device.
            if (!placed[std::size_t(j)] && now[j] == before[i].id) {
                numbered[i] = {now[j], false};
                placed[std::size_t(j)] = true;
                break;
            }
        }
        // A chosen device that is gone keeps its number.
        if (numbered[i].id.isEmpty() && before[i].chosen)
            numbered[i] = {before[i].id, true};
    }
    // Who is new takes a free number, or comes after.
    std::size_t next = 0;
    // New devices fill holes from the lowest number. next only moves forward, because a slot once
    // filled stays filled.
    for (qsizetype j = 0; j < now.size(); ++j) {
        if (placed[std::size_t(j)])
            continue;
        while (next < numbered.size() && !numbered[next].id.isEmpty())
            ++next;
        if (next < numbered.size())
            numbered[next] = {now[j], false};
        else
            numbered.push_back({now[j], false});
    }
    // A number left free at the end goes; one in the middle shows what was there, so that
    // the numbers after it keep their devices.
    while (!numbered.empty() && (numbered.back().id.isEmpty() || numbered.back().missing) &&
           !(numbered.size() <= before.size() && before[numbered.size() - 1].chosen))
        numbered.pop_back();
    // The trim above keeps a trailing slot only when its remembered entry was chosen. A hole left
    // in the middle is a remembered entry that was neither found nor chosen: it is shown as
    // missing under its old id. One with an empty id stays empty and is erased below, which moves
    // the numbers after it down by one.
    for (std::size_t i = 0; i < numbered.size(); ++i)
        if (numbered[i].id.isEmpty())
            numbered[i] = {before[i].id, true};
    std::erase_if(numbered, [](const DeviceSlot& slot) { return slot.id.isEmpty(); });
    return numbered;
}

// The names are the backend's shown names, and they become the slots' ids. Lumisona's own port is
// added last on both sides whenever the backend has any system.
void PlatformMidiSystem::relist(const std::vector<RememberedDevice>& outputs,
                                const std::vector<RememberedDevice>& inputs)
{
    m_ports->refresh();
    QStringList outs;
    for (unsigned i = 0; i < m_ports->outputCount(); ++i)
        outs << m_ports->outputName(i);
    QStringList ins;
    for (unsigned i = 0; i < m_ports->inputCount(); ++i)
        ins << m_ports->inputName(i);
    if (m_ports->hasOwnPorts()) {
        outs << RtMidiBackend::OwnPortName;
        ins << RtMidiBackend::OwnPortName;
    }
    m_outputs = arrangeDevices(outputs, outs);
    m_inputs = arrangeDevices(inputs, ins);
    m_listed = true;
}

// The const getters list on first use; relist writes only the mutable lists and m_listed.
void PlatformMidiSystem::listIfNeeded() const
{
    if (!m_listed)
        const_cast<PlatformMidiSystem*>(this)->relist(m_rememberedOutputs, m_rememberedInputs);
}

void PlatformMidiSystem::refreshDevices()
{
    // While the program runs every device keeps its number, there or not.
    listIfNeeded();
    // Every slot, present or missing, is passed back as chosen under its id. A device that
    // vanished since the last listing therefore becomes missing at its number instead of dropping
    // off the end.
    const auto kept = [](const std::vector<DeviceSlot>& numbered) {
        std::vector<RememberedDevice> devices;
        for (const DeviceSlot& slot : numbered)
            devices.push_back({slot.id, true});
        return devices;
    };
    relist(kept(m_outputs), kept(m_inputs));
}

// Only marks the lists stale; the next getter relists with what is stored here.
void PlatformMidiSystem::rememberDevices(const std::vector<RememberedDevice>& outputs,
                                         const std::vector<RememberedDevice>& inputs)
{
    // Device 0 is always the synthesizer: what comes after it is remembered.
    m_rememberedOutputs.assign(outputs.begin() + std::min<std::ptrdiff_t>(1, std::ssize(outputs)), outputs.end());
    m_rememberedInputs = inputs;
    m_listed = false;
}

const PlatformMidiSystem::DeviceSlot* PlatformMidiSystem::outputSlot(unsigned device) const
{
    listIfNeeded();
    // Output device d is slot d-1. The device >= 1 test also keeps device - 1 from wrapping for 0.
    return device >= 1 && device - 1 < m_outputs.size() ? &m_outputs[device - 1] : nullptr;
}

const PlatformMidiSystem::DeviceSlot* PlatformMidiSystem::inputSlot(unsigned device) const
{
    listIfNeeded();
    // Inputs have no synthesizer in front, so device n is slot n.
    return device < m_inputs.size() ? &m_inputs[device] : nullptr;
}

unsigned PlatformMidiSystem::outputDeviceCount() const
{
    listIfNeeded();
    // The count includes the synthesizer.
    return 1 + unsigned(m_outputs.size());
}

QString PlatformMidiSystem::outputDeviceId(unsigned device) const
{
    if (device == SynthesizerDevice)
        return SynthesizerName;
    const DeviceSlot* slot = outputSlot(device);
    return slot ? slot->id : QString();
}

QString PlatformMidiSystem::outputDeviceName(unsigned device) const
{
    if (device == SynthesizerDevice) {
        // The suffix follows the synthesizer's state each time the name is asked for.
        if (m_synth && m_synth->state() == LiveSynthesizer::State::Loading)
            return SynthesizerName + QStringLiteral(" (cargando...)");
        if (m_synth && m_synth->state() == LiveSynthesizer::State::Failed)
            return SynthesizerName + QStringLiteral(" (sin SoundFont)");
        return SynthesizerName;
    }
    const DeviceSlot* slot = outputSlot(device);
    return !slot ? QString() : slot->missing ? slot->id + MissingMark : slot->id;
}

unsigned PlatformMidiSystem::inputDeviceCount() const
{
    listIfNeeded();
    return unsigned(m_inputs.size());
}

QString PlatformMidiSystem::inputDeviceId(unsigned device) const
{
    const DeviceSlot* slot = inputSlot(device);
    return slot ? slot->id : QString();
}

QString PlatformMidiSystem::inputDeviceName(unsigned device) const
{
    const DeviceSlot* slot = inputSlot(device);
    return !slot ? QString() : slot->missing ? slot->id + MissingMark : slot->id;
}

MidiResult PlatformMidiSystem::openOutput(unsigned device, std::unique_ptr<MidiOutputStream>& stream)
{
    std::shared_ptr<EventSink> sink;
    if (device == SynthesizerDevice) {
        // The synthesizer is reused across opens and made anew only when absent or Failed, with
        // the current options. A failed SoundFont load is therefore tried again on the next open.
        if (!m_synth || m_synth->state() == LiveSynthesizer::State::Failed)
            m_synth = std::make_shared<LiveSynthesizer>(
                m_synthOptions, realtimeStreamClock(),
                [this](const QString& title, const QString& text) { tell(title, text); });
        sink = m_synth;
    } else {
        const DeviceSlot* slot = outputSlot(device);
        // A missing slot is refused here without asking the backend.
        if (!slot || slot->missing)
            return MidiResult::BadDeviceId;
        const MidiResult result = slot->id == RtMidiBackend::OwnPortName ? m_ports->openOwnOutput(sink)
                                                                         : m_ports->openOutputNamed(slot->id, sink);
        if (result != MidiResult::Ok)
            return result;
    }
    // Every sink, the synthesizer's included, is wrapped in a stream on the realtime clock.
    stream = makeRealtimeStream(std::move(sink));
    return MidiResult::Ok;
}

// Stored for a synthesizer made later and applied to the live one.
void PlatformMidiSystem::setSynthesizerGain(double gain)
{
    m_synthOptions.gain = gain;
    if (m_synth)
        m_synth->setBaseGain(gain);
}

void PlatformMidiSystem::setProblemHandler(ProblemHandler handler)
{
    std::lock_guard lock(m_problemsMutex);
    m_problems = std::move(handler);
}

// The handler runs with m_problemsMutex held. It is reached from the backend's watch thread, from
// sending threads and from the synthesizer's loading thread.
void PlatformMidiSystem::tell(const QString& title, const QString& text)
{
    std::lock_guard lock(m_problemsMutex);
    if (m_problems)
        m_problems(title, text);
}

// A non-empty path is checked before anything changes; a problem returns failure and keeps the
// previous SoundFont.
core::Result PlatformMidiSystem::setSoundFont(const QString& path)
{
    if (!path.isEmpty()) {
        if (const QString problem = soundFontProblem(path); !problem.isEmpty())
            return core::Result::failed(QStringLiteral("Lumisona"), problem);
    }
    // Without a synthesizer the path is only stored, to be used when device 0 is first opened.
    if (path == m_synthOptions.soundFont)
        return {};
    m_synthOptions.soundFont = path;
    if (m_synth)
        m_synth->switchSoundFont(path);
    return {};
}

std::shared_ptr<OfflineRenderer>
PlatformMidiSystem::createOfflineRenderer(const QString& path, const SynthesizerOptions& options, core::Result& failure)
{
    return WavRenderer::create(path, options, failure);
}

MidiResult PlatformMidiSystem::openInput(unsigned device, MidiInputCallback callback,
                                         std::unique_ptr<MidiInputPort>& port)
{
    const DeviceSlot* slot = inputSlot(device);
    if (!slot || slot->missing)
        return MidiResult::BadDeviceId;
    if (slot->id == RtMidiBackend::OwnPortName)
        return m_ports->openOwnInput(std::move(callback), port);
    return m_ports->openInputNamed(slot->id, std::move(callback), port);
}

} // namespace lumisona::midi
