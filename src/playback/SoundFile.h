#pragma once

#include <QString>

#include <vector>

namespace lumisona::playback {

// A sound file decoded to stereo float samples at a given rate, for mixing. Reads WAV
// files: integer PCM of 8, 16, 24 or 32 bits and 32-bit float, one or two channels (more
// are folded to two), any sample rate (resampled linearly).
struct DecodedSound {
    std::vector<float> left;
    std::vector<float> right;
    QString error; // empty when decoded
    bool ok() const { return error.isEmpty(); }
};

DecodedSound decodeWavFile(const QString& path, double sampleRate);

} // namespace lumisona::playback
