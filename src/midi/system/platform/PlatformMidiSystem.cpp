#include "midi/system/platform/PlatformMidiSystem.h"

#include "midi/system/ScheduledStream.h"
#include "midi/system/fluidsynth/FluidSynthSink.h"
#include "midi/system/fluidsynth/WavRenderer.h"
#include "midi/system/rtmidi/RtMidiBackend.h"

namespace lumisona::midi {

PlatformMidiSystem::PlatformMidiSystem(SynthesizerOptions synthOptions)
    : m_synthOptions(std::move(synthOptions)), m_ports(std::make_unique<RtMidiBackend>())
{
}

PlatformMidiSystem::~PlatformMidiSystem() = default;

unsigned PlatformMidiSystem::outputDeviceCount() const { return 1 + m_ports->outputCount(); }

QString PlatformMidiSystem::outputDeviceName(unsigned device) const
{
    if (device == SynthesizerDevice)
        return QStringLiteral("Sintetizador interno (General MIDI)");
    return m_ports->outputName(device - 1);
}

unsigned PlatformMidiSystem::inputDeviceCount() const { return m_ports->inputCount(); }

QString PlatformMidiSystem::inputDeviceName(unsigned device) const { return m_ports->inputName(device); }

MidiResult PlatformMidiSystem::openOutput(unsigned device, std::unique_ptr<MidiOutputStream>& stream)
{
    std::shared_ptr<EventSink> sink;
    if (device == SynthesizerDevice) {
        std::shared_ptr<FluidSynthSink> synth;
        if (MidiResult result = FluidSynthSink::openLive(m_synthOptions, realtimeStreamClock(), synth);
            result != midiresult::Ok)
            return result;
        m_synth = synth;
        sink = std::move(synth);
    } else if (MidiResult result = m_ports->openOutput(device - 1, sink); result != midiresult::Ok) {
        return result;
    }
    stream = makeRealtimeStream(std::move(sink));
    return midiresult::Ok;
}

void PlatformMidiSystem::setSynthesizerGain(double gain)
{
    m_synthOptions.gain = gain;
    if (const std::shared_ptr<FluidSynthSink> synth = m_synth.lock())
        synth->setBaseGain(gain);
}

std::shared_ptr<OfflineRenderer>
PlatformMidiSystem::createOfflineRenderer(const QString& path, const SynthesizerOptions& options, core::Result& failure)
{
    return WavRenderer::create(path, options, failure);
}

MidiResult PlatformMidiSystem::openInput(unsigned device, MidiInputCallback callback,
                                         std::unique_ptr<MidiInputPort>& port)
{
    return m_ports->openInput(device, std::move(callback), port);
}

} // namespace lumisona::midi
