/*
 * Carries echoed messages from input threads to one relay thread through byte rings, one per
 * device, each with a single writer and a single reader. push writes a length-prefixed message and
 * releases the semaphore. The relay thread then wakes, passes each ring's whole messages to the
 * send callback and advances that ring's tail. head and tail are ever-growing 64-bit counts masked
 * into the ring, so head minus tail is the number of bytes in use.
 */
#include "events/EchoRelay.h"

#include "core/ThreadRole.h"

#include <chrono>
#include <vector>

namespace lumisona::events {

// Eight 64 KiB rings are kept on the heap rather than inside the object.
EchoRelay::EchoRelay(Send send) : m_send(std::move(send)), m_rings(std::make_unique<std::array<Ring, Devices>>()) {}

EchoRelay::~EchoRelay()
{
    if (!m_thread.joinable())
        return;
    // Quit is set before the release, so the woken loop sees it and returns without draining.
    m_quit.store(true, std::memory_order_release);
    m_wake.release();
    m_thread.join();
}

void EchoRelay::start()
{
    if (!m_thread.joinable())
        m_thread = std::thread([this] { relayLoop(); });
}

bool EchoRelay::push(int device, std::span<const std::uint8_t> message) noexcept
{
    LUMISONA_EXPECT_THREAD(core::onThreadOf(core::ThreadRole::MidiInput));
    const std::size_t size = message.size();
    // Each message also needs 4 length bytes, so one longer than Capacity - 4 can never fit.
    if (device < 0 || device >= Devices || size == 0 || size + LengthBytes > Capacity) {
        m_lost.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    Ring& ring = (*m_rings)[std::size_t(device)];
    const std::uint64_t head = ring.head.load(std::memory_order_relaxed);
    const std::uint64_t used = head - ring.tail.load(std::memory_order_acquire);
    // A 3-byte message needs 7 bytes of room.
    if (Capacity - used < size + LengthBytes) {
        m_lost.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    std::uint64_t at = head;
    for (std::size_t i = 0; i < LengthBytes; ++i)
        ring.bytes[at++ & Mask] = std::uint8_t(size >> (8 * i));
    for (const std::uint8_t byte : message)
        ring.bytes[at++ & Mask] = byte;
    // The release store makes the bytes visible before the relay thread can see the new head.
    ring.head.store(at, std::memory_order_release);
    m_wake.release();
    return true;
}

void EchoRelay::waitUntilSent() const
{
    std::array<std::uint64_t, Devices> heads{};
    // Heads are taken first, so messages pushed after the call are not waited for.
    for (std::size_t d = 0; d < heads.size(); ++d)
        heads[d] = (*m_rings)[d].head.load(std::memory_order_acquire);
    for (std::size_t d = 0; d < heads.size(); ++d)
        while ((*m_rings)[d].tail.load(std::memory_order_acquire) < heads[d] && !m_quit.load())
            std::this_thread::sleep_for(std::chrono::microseconds(100));
}

void EchoRelay::relayLoop()
{
    core::sayThreadRole(core::ThreadRole::Echo);
    while (true) {
        m_wake.acquire();
        if (m_quit.load(std::memory_order_acquire))
            return;
        // One wake can drain several pushes, so later wakes may find every ring empty.
        for (Ring& ring : *m_rings)
            drain(ring);
    }
}

// Relay thread: sends every whole message the ring holds, then gives their room back.
void EchoRelay::drain(Ring& ring)
{
    // Reused, so the relay thread allocates only for a message longer than any before it.
    thread_local std::vector<std::uint8_t> message;
    // Read once: messages pushed meanwhile are handled on the wake their own push released.
    const std::uint64_t head = ring.head.load(std::memory_order_acquire);
    std::uint64_t tail = ring.tail.load(std::memory_order_relaxed);
    while (tail != head) {
        std::size_t size = 0;
        for (std::size_t i = 0; i < LengthBytes; ++i)
            size |= std::size_t(ring.bytes[tail++ & Mask]) << (8 * i);
        message.resize(size);
        for (std::size_t i = 0; i < size; ++i)
            message[i] = ring.bytes[tail++ & Mask];
        try {
            m_send(message);
        } catch (...) {
            m_lost.fetch_add(1, std::memory_order_relaxed); // a send that failed loses its echo, nothing more
        }
        // Given back message by message, so that a waiter sees each one go.
        ring.tail.store(tail, std::memory_order_release);
    }
}

} // namespace lumisona::events
