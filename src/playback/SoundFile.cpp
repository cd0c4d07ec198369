/*
 * Reads a whole WAV file, walks its RIFF chunks for the format and the sample data, and turns each
 * frame of the first two channels into floats in -1..1. A single channel goes to both sides.
 * Unless the file's rate is within half a hertz of the requested rate, both sides are then
 * resampled by linear interpolation. A failure comes back as a DecodedSound with no samples, whose
 * error names the file and the reason.
 */
#include "playback/SoundFile.h"

#include "core/FileWriting.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace lumisona::playback {

namespace {

// Format codes of the fmt chunk; the extensible code is replaced by the subformat read from the
// chunk's extension.
constexpr std::uint16_t FormatPcm = 1;
constexpr std::uint16_t FormatFloat = 3;
constexpr std::uint16_t FormatExtensible = 0xFFFE;

DecodedSound failure(const QString& path, const QString& why)
{
    DecodedSound s;
    // The template always holds ": ", so the error is never empty and ok() is false.
    s.error = QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), why);
    return s;
}

float sampleAt(const unsigned char* p, std::uint16_t format, int bits)
{
    if (format == FormatFloat) {
        float f;
        std::uint32_t raw = qFromLittleEndian<std::uint32_t>(p);
        std::memcpy(&f, &raw, 4);
        // Infinite and NaN samples become silence instead of reaching the mix.
        return std::isfinite(f) ? f : 0.0f;
    }
    switch (bits) {
    case 8:
        // 8-bit PCM is unsigned around 128: byte 0 gives -1.0, byte 128 gives 0.
        return (float(p[0]) - 128.0f) / 128.0f;
    case 16:
        return float(qFromLittleEndian<qint16>(p)) / 32768.0f;
    case 24: {
        std::int32_t v = std::int32_t(p[0]) | (std::int32_t(p[1]) << 8) | (std::int32_t(p[2]) << 16);
        // Sign-extends the 24-bit value: bytes FF FF FF make 0xFFFFFF, which becomes -1.
        if (v & 0x800000)
            v -= 0x1000000;
        return float(v) / 8388608.0f;
    }
    // Only 32-bit PCM gets here, because decodeWavFile turns away every other size first.
    default:
        return float(qFromLittleEndian<qint32>(p)) / 2147483648.0f;
    }
}

} // namespace

DecodedSound decodeWavFile(const QString& path, double sampleRate)
{
    QByteArray bytes;
    QString reason;
    switch (core::readWholeFile(path, bytes, reason)) {
    case core::WholeRead::Read:
        break;
    case core::WholeRead::NotOpened:
        return failure(path, QStringLiteral("no se pudo abrir"));
    case core::WholeRead::Failed:
        return failure(path, QStringLiteral("no se pudo leer entero"));
    }
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return failure(path, QStringLiteral("no es un archivo WAV"));

    std::uint16_t format = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    const unsigned char* samples = nullptr;
    qsizetype sampleBytes = 0;
    // Needs a whole 8-byte chunk header; a later fmt or data chunk replaces what an earlier one
    // set.
    for (qsizetype at = 12; at + 8 <= size;) {
        const std::uint32_t chunk = qFromLittleEndian<std::uint32_t>(data + at + 4);
        const unsigned char* body = data + at + 8;
        const qsizetype available = size - (at + 8);
        if (std::memcmp(data + at, "fmt ", 4) == 0 && chunk >= 16 && available >= 16) {
            format = qFromLittleEndian<std::uint16_t>(body);
            channels = qFromLittleEndian<std::uint16_t>(body + 2);
            rate = qFromLittleEndian<std::uint32_t>(body + 4);
            bits = qFromLittleEndian<std::uint16_t>(body + 14);
            // For the extensible format, the first two bytes of the subformat, 24 bytes into the
            // chunk, give the real code.
            if (format == FormatExtensible && chunk >= 26 && available >= 26)
                format = qFromLittleEndian<std::uint16_t>(body + 24);
        } else if (std::memcmp(data + at, "data", 4) == 0) {
            samples = body;
            sampleBytes = std::min<qsizetype>(chunk, available); // a cut file keeps what it has
        }
        // Chunks are padded to even length, so a 3-byte chunk advances 12 bytes.
        at += 8 + qsizetype(chunk) + (chunk & 1);
    }
    const bool known = (format == FormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
                       (format == FormatFloat && bits == 32);
    if (!known || channels == 0 || rate == 0)
        return failure(path, QStringLiteral("formato de sonido no soportado"));
    if (!samples)
        return failure(path, QStringLiteral("el archivo no tiene sonido"));

    // Stereo 24-bit makes 6 bytes per frame; the division drops a trailing partial frame.
    const int frameBytes = channels * (bits / 8);
    const qsizetype frames = sampleBytes / frameBytes;
    const auto count = static_cast<std::size_t>(frames);
    std::vector<float> left(count, 0.0f);
    std::vector<float> right(count, 0.0f);
    for (qsizetype i = 0; i < frames; ++i) {
        const unsigned char* frame = samples + i * frameBytes;
        left[std::size_t(i)] = sampleAt(frame, format, bits);
        // Channels past the second are not read.
        right[std::size_t(i)] = channels > 1 ? sampleAt(frame + bits / 8, format, bits) : left[std::size_t(i)];
    }

    DecodedSound sound;
    if (std::abs(double(rate) - sampleRate) < 0.5) {
        sound.left = std::move(left);
        sound.right = std::move(right);
        return sound;
    }
    // Linear resampling to the mix's rate.
    const double step = double(rate) / sampleRate;
    // Counts output frames whose source position lies inside the input: 1000 frames from 44100 to
    // 48000 Hz give step 0.91875 and floor(999 / 0.91875) + 1 = 1088.
    const auto outFrames = std::size_t(std::floor(double(frames - 1) / step)) + 1;
    sound.left.resize(frames > 0 ? outFrames : 0);
    sound.right.resize(sound.left.size());
    for (std::size_t i = 0; i < sound.left.size(); ++i) {
        const double at = double(i) * step;
        const auto k = std::size_t(at);
        const float t = float(at - double(k));
        // For i = 2 at that step, at = 1.8375, so k = 1 and t = 0.8375; the last frame
        // interpolates with itself.
        const std::size_t next = std::min(k + 1, left.size() - 1);
        sound.left[i] = left[k] + (left[next] - left[k]) * t;
        sound.right[i] = right[k] + (right[next] - right[k]) * t;
    }
    return sound;
}

} // namespace lumisona::playback
