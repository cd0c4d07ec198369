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
    m_ports->setProblemHandler([this](const QString& title, const QString& text) { tell(title, text); });
}

PlatformMidiSystem::~PlatformMidiSystem()
{
    // Its loading thread may be telling something: it ends while everything is here.
    m_synth.reset();
}

void PlatformMidiSystem::refreshDevices() { m_ports->refresh(); }

unsigned PlatformMidiSystem::outputDeviceCount() const
{
    return 1 + m_ports->outputCount() + (m_ports->hasOwnPorts() ? 1 : 0);
}

QString PlatformMidiSystem::outputDeviceName(unsigned device) const
{
    if (device == SynthesizerDevice) {
        const QString name = QStringLiteral("Sintetizador interno (General MIDI)");
        if (m_synth && m_synth->state() == LiveSynthesizer::State::Loading)
            return name + QStringLiteral(" (cargando...)");
        if (m_synth && m_synth->state() == LiveSynthesizer::State::Failed)
            return name + QStringLiteral(" (sin SoundFont)");
        return name;
    }
    if (device == 1 + m_ports->outputCount() && m_ports->hasOwnPorts())
        return RtMidiBackend::OwnPortName;
    return m_ports->outputName(device - 1);
}

unsigned PlatformMidiSystem::inputDeviceCount() const
{
    return m_ports->inputCount() + (m_ports->hasOwnPorts() ? 1 : 0);
}

QString PlatformMidiSystem::inputDeviceName(unsigned device) const
{
    if (device == m_ports->inputCount() && m_ports->hasOwnPorts())
        return RtMidiBackend::OwnPortName;
    return m_ports->inputName(device);
}

MidiResult PlatformMidiSystem::openOutput(unsigned device, std::unique_ptr<MidiOutputStream>& stream)
{
    std::shared_ptr<EventSink> sink;
    if (device == SynthesizerDevice) {
        if (!m_synth || m_synth->state() == LiveSynthesizer::State::Failed)
            m_synth = std::make_shared<LiveSynthesizer>(
                m_synthOptions, realtimeStreamClock(),
                [this](const QString& title, const QString& text) { tell(title, text); });
        sink = m_synth;
    } else if (device == 1 + m_ports->outputCount() && m_ports->hasOwnPorts()) {
        if (MidiResult result = m_ports->openOwnOutput(sink); result != midiresult::Ok)
            return result;
    } else if (MidiResult result = m_ports->openOutput(device - 1, sink); result != midiresult::Ok) {
        return result;
    }
    stream = makeRealtimeStream(std::move(sink));
    return midiresult::Ok;
}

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

void PlatformMidiSystem::tell(const QString& title, const QString& text)
{
    std::lock_guard lock(m_problemsMutex);
    if (m_problems)
        m_problems(title, text);
}

core::Result PlatformMidiSystem::setSoundFont(const QString& path)
{
    if (!path.isEmpty()) {
        if (const QString problem = soundFontProblem(path); !problem.isEmpty())
            return core::Result::failed(QStringLiteral("Lumisona"), problem);
    }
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
    if (device == m_ports->inputCount() && m_ports->hasOwnPorts())
        return m_ports->openOwnInput(std::move(callback), port);
    return m_ports->openInput(device, std::move(callback), port);
}

} // namespace lumisona::midi
