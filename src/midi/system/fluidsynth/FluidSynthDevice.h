#pragma once

#include "midi/system/MidiSystem.h"
#include "midi/system/SoundFonts.h"
#include "midi/system/SynthesizerOptions.h"

#include <fluidsynth/types.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace lumisona::midi {

// One FluidSynth instance: settings, synthesizer, SoundFont and, once startAudio() has
// succeeded, an audio driver that pulls the sound from a render function. Created in
// that order and torn down in reverse; FluidSynth's own log never reaches the terminal.
//
// Threading: open(), startAudio() and the destructor belong to one thread. The render
// function runs on FluidSynth's audio thread until the destructor has stopped the driver.
class FluidSynthDevice {
public:
    // Fills both buffers (zeroed by the caller) with `frames` frames.
    using RenderFunction = std::function<void(int frames, float* left, float* right)>;

    // Ok, NoSoundFont (none found or none loads), NoMemory or Error.
    static MidiResult open(const SynthesizerOptions& options, std::unique_ptr<FluidSynthDevice>& device);
    ~FluidSynthDevice();

    FluidSynthDevice(const FluidSynthDevice&) = delete;
    FluidSynthDevice& operator=(const FluidSynthDevice&) = delete;

    // Tries the audio drivers in order; NoAudioOutput when none of them starts.
    MidiResult startAudio(RenderFunction render);
    // Stops the audio driver (its thread is gone when this returns); startAudio() may
    // start one again. Nothing when none runs.
    void stopAudio();
    bool audioRunning() const { return m_driver != nullptr; }

    fluid_synth_t* synth() const { return m_synth; }
    double sampleRate() const { return m_sampleRate; }
    QString soundFontPath() const { return m_soundFontPath; }
    // How much sound the audio driver buffers ahead (its periods), in microseconds.
    std::int64_t driverBufferMicros() const;
    // The driver that startAudio() got going, empty before.
    QString audioDriverName() const { return m_audioDriverName; }

private:
    FluidSynthDevice() = default;
    MidiResult createSynth(const SynthesizerOptions& options);
    MidiResult loadSoundFont(const SynthesizerOptions& options);
    bool tryAudioDriver(const QString& name);
    static int renderTrampoline(void* data, int frames, int nfx, float* fx[], int nout, float* out[]) noexcept;

    fluid_settings_t* m_settings = nullptr;
    fluid_synth_t* m_synth = nullptr;
    fluid_audio_driver_t* m_driver = nullptr;
    RenderFunction m_render;
    QStringList m_audioDrivers;
    double m_sampleRate = 0;
    QString m_soundFontPath;
    QString m_audioDriverName;
};

// The audio drivers worth trying, in order: FluidSynth's default, then pulseaudio,
// pipewire and alsa; only those built into FluidSynth, each once. ALSA is left out when
// the machine has no sound devices: it could only fail, and it says so on the terminal.
QStringList audioDriverCandidates();
QStringList audioDriverCandidates(const QStringList& builtIn, const QString& defaultDriver, bool soundDevicesPresent);

// Sends FluidSynth's log to the "lumisona.synth" logging category, which is silent
// unless enabled (QT_LOGGING_RULES="lumisona.synth.debug=true"). Idempotent.
void routeFluidSynthLog();

} // namespace lumisona::midi
