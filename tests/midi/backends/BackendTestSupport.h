#pragma once

#include "midi/system/fluidsynth/FluidSynthDevice.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace lumisona::midi {

// Everything written to standard error (by us, FluidSynth, RtMidi or the libraries
// below them) between construction and text().
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    QByteArray text(); // ends the capture

private:
    void restore();
    std::FILE* m_file = nullptr;
    int m_saved = -1;
};

// The SoundFont the tests that measure sound load, by path, whatever the machine's default
// one is (attacks and levels differ between SoundFonts): TimGM6mb, which the test packages
// install. Nothing when it is not there.
std::optional<QString> installedSoundFont();

// Synthesizer options that need no audio device, without reverb and chorus so that
// All Sound Off leaves true silence, loading the tests' SoundFont.
SynthesizerOptions offlineOptions(double sampleRate);

struct PcmAudio {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    std::vector<float> left; // first channel, full scale 1.0
};

// Reads a 16-bit PCM WAV file; nothing when it is not one.
std::optional<PcmAudio> readWav(const QString& path);

// The first frame in [from, to) whose magnitude reaches `threshold`, when the frames
// before it in that range are below it (a note starting after silence); nothing when
// the range starts loud or stays quiet.
std::optional<std::int64_t> onsetAfterSilence(const std::vector<float>& samples, std::int64_t from, std::int64_t to,
                                              float threshold);

// Waits, polling every few milliseconds, until the condition holds or the time is over;
// whether it held.
bool within(std::chrono::milliseconds time, const std::function<bool()>& condition);

double framesToMicros(std::int64_t frames, double sampleRate);
std::int64_t microsToFrames(std::int64_t micros, double sampleRate);

} // namespace lumisona::midi
