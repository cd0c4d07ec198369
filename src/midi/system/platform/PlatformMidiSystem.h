#pragma once

#include "midi/system/MidiSystem.h"
#include "midi/system/SynthesizerOptions.h"

#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

namespace lumisona::midi {

class LiveSynthesizer;
class RtMidiBackend;

// The MIDI system of the real program: output device 0 is the built-in synthesizer,
// the system's output ports (ALSA and JACK) follow it, and Lumisona's own output port
// comes last; the inputs are the system's input ports and Lumisona's own input port.
// Every open output becomes a timed stream on the real clock. The built-in synthesizer
// is made when device 0 is first opened (its SoundFont loads in the background) and
// stays until the system goes, so closing and opening the device again costs nothing.
class PlatformMidiSystem final : public MidiSystem {
public:
    explicit PlatformMidiSystem(SynthesizerOptions synthOptions = {});
    ~PlatformMidiSystem() override;

    void refreshDevices() override;
    QString outputDeviceId(unsigned device) const override;
    QString inputDeviceId(unsigned device) const override;
    void rememberDevices(const std::vector<RememberedDevice>& outputs,
                         const std::vector<RememberedDevice>& inputs) override;

    // One number of a device list: the device's id, and whether it is missing (remembered,
    // not there now: it cannot be opened).
    struct DeviceSlot {
        QString id;
        bool missing = false;
        friend bool operator==(const DeviceSlot&, const DeviceSlot&) = default;
    };
    // The devices `now` there (in the system's order), numbered as `before` remembers them.
    static std::vector<DeviceSlot> arrangeDevices(const std::vector<RememberedDevice>& before, const QStringList& now);
    unsigned outputDeviceCount() const override;
    QString outputDeviceName(unsigned device) const override;
    unsigned inputDeviceCount() const override;
    QString inputDeviceName(unsigned device) const override;

    MidiResult openOutput(unsigned device, std::unique_ptr<MidiOutputStream>& stream) override;
    MidiResult openInput(unsigned device, MidiInputCallback callback, std::unique_ptr<MidiInputPort>& port) override;
    void setSynthesizerGain(double gain) override;
    void setProblemHandler(ProblemHandler handler) override;
    core::Result setSoundFont(const QString& path) override;
    // The built-in synthesizer once device 0 has been opened.
    std::shared_ptr<LiveSynthesizer> synthesizer() const { return m_synth; }
    std::shared_ptr<OfflineRenderer> createOfflineRenderer(const QString& path, const SynthesizerOptions& options,
                                                           core::Result& failure) override;

    static constexpr unsigned SynthesizerDevice = 0;

private:
    void tell(const QString& title, const QString& text);
    void listIfNeeded() const;
    void relist(const std::vector<RememberedDevice>& outputs, const std::vector<RememberedDevice>& inputs);
    const DeviceSlot* outputSlot(unsigned device) const;
    const DeviceSlot* inputSlot(unsigned device) const;

    SynthesizerOptions m_synthOptions;
    std::mutex m_problemsMutex;
    ProblemHandler m_problems;
    std::unique_ptr<RtMidiBackend> m_ports;
    // The devices after the synthesizer, and the inputs, as numbered.
    mutable bool m_listed = false;
    std::vector<RememberedDevice> m_rememberedOutputs;
    std::vector<RememberedDevice> m_rememberedInputs;
    mutable std::vector<DeviceSlot> m_outputs;
    mutable std::vector<DeviceSlot> m_inputs;
    std::shared_ptr<LiveSynthesizer> m_synth; // goes first: its loading thread tells through m_problems
};

} // namespace lumisona::midi
