/*
 * Records what the default sink plays by running parec on its monitor as raw signed 16-bit mono at
 * Rate, with 2 ms latency, and finds the first loud sample. The constructor starts the process and
 * this object's nanosecond clock together. clear drops what has already arrived. heardAfter polls
 * the pipe and dates each sample backwards from the moment its chunk was read.
 */
#include "support/SinkMonitor.h"

#include <QCoreApplication>

#include <cstdlib>

namespace lumisona::bench {

void runEventsFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

SinkMonitor::SinkMonitor()
{
    m_parec.start(QStringLiteral("parec"),
                  {QStringLiteral("-d"), QStringLiteral("@DEFAULT_MONITOR@"), QStringLiteral("--raw"),
                   QStringLiteral("--format=s16le"), QStringLiteral("--channels=1"), QStringLiteral("--rate=44100"),
                   QStringLiteral("--latency-msec=2")});
    // started() reports only whether parec launched within 3 s; it says nothing about whether
    // audio arrives.
    m_started = m_parec.waitForStarted(3000);
    m_clock.start();
}

SinkMonitor::~SinkMonitor()
{
    m_parec.kill();
    m_parec.waitForFinished();
}

void SinkMonitor::clear()
{
    QCoreApplication::processEvents();
    m_parec.readAll();
}

qint64 SinkMonitor::heardAfter(qint64 since, int waitMs, int threshold)
{
    QByteArray pending;
    // Nanoseconds are divided by 1 000 000 to get milliseconds, so the wait is measured on the
    // same clock as since.
    while ((now() - since) / 1000000 < waitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (m_parec.bytesAvailable() < 2 && !m_parec.waitForReadyRead(1))
            continue;
        const qint64 arrived = now();
        pending += m_parec.readAll();
        // An odd trailing byte stays in pending, because only whole * 2 bytes are removed, and it
        // joins the next chunk.
        const int whole = int(pending.size() / 2);
        const auto* samples = reinterpret_cast<const qint16*>(pending.constData());
        for (int i = 0; i < whole; ++i)
            if (std::abs(int(samples[i])) > threshold) {
                // Each chunk's arrival dates its samples: the last one was just played.
                const qint64 at = arrived - qint64(whole - i) * 1000000000 / Rate;
                if (at >= since)
                    return at;
            }
        pending.remove(0, whole * 2);
    }
    return -1;
}

} // namespace lumisona::bench
