// How late the real-clock stream engine hands events to its sink: events 1 ms apart,
// each sendAt stamped with the clock on arrival; the error is arrival minus due time.

#include "midi/system/ScheduledStream.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

namespace lumisona::bench {

namespace {

// The sink records, for each timed send, its arrival minus its due time, both on the stream's
// real-time clock. It needs no other sink behaviour.
class StampingSink final : public midi::EventSink {
public:
    explicit StampingSink(std::size_t expected) { m_errors.reserve(expected); }

    void sendAt(std::uint32_t, std::int64_t dueMicros) noexcept override
    {
        // The clock is read before the lock, so waiting on the mutex does not add to the measured
        // lateness.
        const std::int64_t now = midi::realtimeStreamClock()->nowMicros();
        std::lock_guard lock(m_mutex);
        m_errors.push_back(now - dueMicros);
    }
    // The untimed calls do nothing and report success; only sendAt is measured.
    bool sendNow(std::uint32_t) override { return true; }
    bool sendLong(const QByteArray&) override { return true; }
    void reset() override {}
    bool setVolume(std::uint32_t) override { return true; }

    // Returns a copy taken under the lock, so the benchmark thread can poll while the stream
    // thread appends.
    std::vector<std::int64_t> errors() const
    {
        std::lock_guard lock(m_mutex);
        return m_errors;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::int64_t> m_errors;
};

// The rank is p × (n − 1), rounded down: for 6000 values and p = 0.99, index 5939. The vector is
// taken by value, so nth_element reorders only the copy. An empty list gives 0.
std::int64_t percentile(std::vector<std::int64_t> values, double p)
{
    if (values.empty())
        return 0;
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index), values.end());
    return values[index];
}

void BM_DispatchError(benchmark::State& state)
{
    const auto events = static_cast<std::size_t>(state.range(0));
    std::vector<std::int64_t> errors;
    for (auto _ : state) {
        // A fresh sink and stream for each iteration, so no run sees the stamps of the previous
        // one.
        auto sink = std::make_shared<StampingSink>(events);
        auto stream = midi::makeRealtimeStream(sink);
        stream->setTimeDivision(1);
        stream->setTempo(1000); // one tick = 1 ms
        // Every event is one tick after the previous one, so 2000 events span about two seconds.
        std::vector<midi::MidiStreamEvent> buffer(events, midi::MidiStreamEvent{1, 0, 0x00403C90});
        stream->queueBuffer(0, buffer.data(), static_cast<int>(buffer.size()));
        stream->restart();
        // Polls every 20 ms until every event has been stamped.
        while (sink->errors().size() < events)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto run = sink->errors();
        // Errors from all three runs are pooled, 6000 samples, before the statistics are taken.
        errors.insert(errors.end(), run.begin(), run.end());
    }
    state.counters["median_us"] = static_cast<double>(percentile(errors, 0.5));
    state.counters["p99_us"] = static_cast<double>(percentile(errors, 0.99));
    state.counters["max_us"] = static_cast<double>(*std::max_element(errors.begin(), errors.end()));
    state.counters["min_us"] = static_cast<double>(*std::min_element(errors.begin(), errors.end()));
}
// Real time is reported, since the loop mostly sleeps while the stream plays.
BENCHMARK(BM_DispatchError)->Arg(2000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

} // namespace lumisona::bench

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv); // the stream posts its notifications to this thread
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
