#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>

namespace lumisona::bench {

// Runs the event loop for this long (sound and media objects need it to get going).
void runEventsFor(int ms);

// What the audio server's default sink plays, read from its monitor as it comes (parec),
// so that a benchmark can tell when a sound is heard, the output's latency included.
// Needs a PulseAudio server (a null sink will do) and parec.
class SinkMonitor {
public:
    static constexpr int Rate = 44100;
    SinkMonitor();
    ~SinkMonitor();
    bool started() const { return m_started; }
    // Nanoseconds on this monitor's clock.
    qint64 now() const { return m_clock.nsecsElapsed(); }
    // Forgets what was played so far.
    void clear();
    // The clock time of the first sample louder than `threshold` (of 32767) played at or
    // after `since`, waiting up to waitMs; -1 when none. The event loop runs meanwhile.
    qint64 heardAfter(qint64 since, int waitMs, int threshold = 2000);

private:
    QProcess m_parec;
    QElapsedTimer m_clock;
    bool m_started = false;
};

} // namespace lumisona::bench
