#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <semaphore>
#include <span>
#include <thread>

namespace lumisona::events {

// What the inputs echo, on its way from the input threads to a thread of its own that
// sends it. An input thread (for a JACK port, JACK's process callback) hands a message over
// and goes on: sending takes the ports' locks, may start a device and may allocate, and
// none of that may happen where the input is read.
//
// Each input device has a ring of bytes of its own, written by that device's input thread
// alone and read by the relay thread alone; a message is its length and its bytes, so short
// messages and whole system-exclusive messages keep their order. The relay thread sleeps
// on a semaphore the input threads release.
class EchoRelay {
public:
    static constexpr int Devices = 8;
    static constexpr std::size_t Capacity = std::size_t(1) << 16; // bytes per device
    // Relay thread: one message to send, as received (status first).
    using Send = std::function<void(std::span<const std::uint8_t> message)>;

    explicit EchoRelay(Send send);
    // Stops the relay thread; what was not sent yet is not sent.
    ~EchoRelay();
    EchoRelay(const EchoRelay&) = delete;
    EchoRelay& operator=(const EchoRelay&) = delete;

    // The thread that owns the relay, before anything is pushed: starts the relay thread
    // (once; a program that never echoes never starts it).
    void start();
    // Input thread of `device` only. Never waits, never allocates. False, and the message
    // counted as lost, when its ring has no room (or it is empty or too long).
    bool push(int device, std::span<const std::uint8_t> message) noexcept;
    // Messages that found no room since the start.
    std::uint64_t lost() const { return m_lost.load(std::memory_order_relaxed); }
    // Any thread but the relay's: until everything handed over before the call has been
    // sent (for tests, and for a caller that must know the echo went out).
    void waitUntilSent() const;

private:
    struct Ring {
        alignas(64) std::atomic<std::uint64_t> head{0}; // written by the device's input thread
        alignas(64) std::atomic<std::uint64_t> tail{0}; // written by the relay thread
        alignas(64) std::array<std::uint8_t, Capacity> bytes{};
    };
    static constexpr std::uint64_t Mask = Capacity - 1;
    static constexpr std::size_t LengthBytes = 4;

    void relayLoop();
    void drain(Ring& ring);

    Send m_send;
    std::unique_ptr<std::array<Ring, Devices>> m_rings;
    std::counting_semaphore<> m_wake{0};
    std::atomic<bool> m_quit{false};
    std::atomic<std::uint64_t> m_lost{0};
    std::thread m_thread;
};

} // namespace lumisona::events
