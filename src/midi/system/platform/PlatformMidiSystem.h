#pragma once

#include "midi/system/MidiSystem.h"
#include "midi/system/SynthesizerOptions.h"

#include <memory>

namespace lumisona::midi {

class FluidSynthSink;
class RtMidiBackend;

// The MIDI system of the real program: output device 0 is the built-in synthesizer,
// the system's output ports follow it; the inputs are the system's input ports.
// Every open output becomes a timed stream on the real clock.
class PlatformMidiSystem final : public MidiSystem {
public:
    explicit PlatformMidiSystem(SynthesizerOptions synthOptions = {});
    ~PlatformMidiSystem() override;

    unsigned outputDeviceCount() const override;
    QString outputDeviceName(unsigned device) const override;
    unsigned inputDeviceCount() const override;
    QString inputDeviceName(unsigned device) const override;

    MidiResult openOutput(unsigned device, std::unique_ptr<MidiOutputStream>& stream) override;
    MidiResult openInput(unsigned device, MidiInputCallback callback, std::unique_ptr<MidiInputPort>& port) override;
    void setSynthesizerGain(double gain) override;
    std::shared_ptr<OfflineRenderer> createOfflineRenderer(const QString& path, const SynthesizerOptions& options,
                                                           core::Result& failure) override;

    static constexpr unsigned SynthesizerDevice = 0;

private:
    SynthesizerOptions m_synthOptions;
    std::weak_ptr<FluidSynthSink> m_synth; // while the built-in synthesizer is open
    std::unique_ptr<RtMidiBackend> m_ports;
};

} // namespace lumisona::midi
