/*
 * Helpers shared by the backend tests. StderrCapture redirects the process's standard error
 * descriptor into a temporary file at construction, and text() or the destructor puts the old
 * descriptor back, so output written after text() is no longer captured. The remaining helpers
 * look up a fixed SoundFont path and build offline synthesizer options from it, read strict 16-bit
 * PCM WAV files, find where a sound starts after silence, convert between frames and microseconds,
 * and poll until a condition holds.
 */
#include "BackendTestSupport.h"

#include <QThread>

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace lumisona::midi {

StderrCapture::StderrCapture()
{
    // Both the C and C++ streams are flushed before the descriptor is swapped, so text buffered
    // earlier does not land in the capture.
    std::fflush(stderr);
    std::cerr.flush();
    m_file = std::tmpfile();
    m_saved = ::dup(STDERR_FILENO);
    ::dup2(::fileno(m_file), STDERR_FILENO);
}

StderrCapture::~StderrCapture()
{
    restore();
    std::fclose(m_file);
}

void StderrCapture::restore()
{
    // m_saved is -1 once restored, so calling text() and then the destructor restores the
    // descriptor only once.
    if (m_saved < 0)
        return;
    std::fflush(stderr);
    std::cerr.flush();
    ::dup2(m_saved, STDERR_FILENO);
    ::close(m_saved);
    m_saved = -1;
}

QByteArray StderrCapture::text()
{
    restore();
    QByteArray captured;
    const int fd = ::fileno(m_file);
    ::lseek(fd, 0, SEEK_SET);
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        captured.append(buffer, n);
    return captured;
}

std::optional<QString> installedSoundFont()
{
    const QString path = QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2");
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return path;
}

SynthesizerOptions offlineOptions(double sampleRate)
{
    SynthesizerOptions options;
    options.sampleRate = sampleRate;
    options.effects = false;
    options.soundFont = installedSoundFont().value_or(QString());
    return options;
}

std::optional<PcmAudio> readWav(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // A canonical 44-byte header is required, with the fmt chunk right after WAVE; files with
    // extra chunks before the data are refused.
    if (bytes.size() < 44 || !bytes.startsWith("RIFF") || bytes.mid(8, 8) != "WAVEfmt ")
        return std::nullopt;
    const auto u16 = [&bytes](int at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
    const auto u32 = [&bytes](int at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
    PcmAudio audio;
    audio.channels = u16(22);
    audio.sampleRate = int(u32(24));
    audio.bitsPerSample = u16(34);
    const quint32 dataBytes = u32(40);
    // Format tag 1 is PCM, and both sizes must match the file exactly: a 1044-byte file needs 1036
    // at offset 4 and 1000 at offset 40.
    if (u16(20) != 1 || audio.bitsPerSample != 16 || audio.channels < 1 || bytes.mid(36, 4) != "data" ||
        u32(4) != quint32(bytes.size() - 8) || dataBytes != quint32(bytes.size() - 44))
        return std::nullopt;
    // Only each frame's first sample is kept, scaled so that -32768 becomes -1.0; a stereo file
    // with 1000 data bytes gives 250 samples.
    const int frameBytes = 2 * audio.channels;
    for (qsizetype at = 44; at + frameBytes <= bytes.size(); at += frameBytes)
        audio.left.push_back(float(qFromLittleEndian<qint16>(bytes.constData() + at)) / 32768.0f);
    return audio;
}

std::optional<std::int64_t> onsetAfterSilence(const std::vector<float>& samples, std::int64_t from, std::int64_t to,
                                              float threshold)
{
    to = std::min<std::int64_t>(to, std::int64_t(samples.size()));
    // The scan starts at from clamped to 0. A hit at from itself yields nothing, because the range
    // did not start silent, but with from at -1 a hit at frame 0 counts as an onset.
    for (std::int64_t i = std::max<std::int64_t>(from, 0); i < to; ++i) {
        if (std::fabs(samples[std::size_t(i)]) >= threshold)
            return i > from ? std::optional(i) : std::nullopt;
    }
    return std::nullopt;
}

double framesToMicros(std::int64_t frames, double sampleRate) { return double(frames) * 1e6 / sampleRate; }

std::int64_t microsToFrames(std::int64_t micros, double sampleRate)
{
    // Rounds to the nearest frame: 10000 us at 44100 Hz is 441 frames.
    return std::llround(double(micros) * sampleRate / 1e6);
}

bool within(std::chrono::milliseconds time, const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + time;
    // The condition is checked before the first sleep, so one that already holds returns true at
    // once; after that it is checked every 5 ms until the deadline passes.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QThread::msleep(5);
    }
    return true;
}

} // namespace lumisona::midi
