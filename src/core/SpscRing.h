#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace lumisona::core {

// A bounded first-in first-out queue between exactly one producer thread and one
// consumer thread, without locks: neither side ever waits for the other. A full ring
// refuses the item and leaves what to do about it to the producer.
//
// The producer publishes a slot with a release store of the head, which the consumer
// reads with acquire before reading the slot; the consumer gives the slot back with a
// release store of the tail, which the producer reads with acquire before writing the
// slot again. The counters only grow (64 bits do not wrap in practice), so full and
// empty need no spare slot.
template <typename T, std::size_t Capacity>
class SpscRing {
    static_assert(Capacity > 0 && (Capacity & (Capacity - 1)) == 0, "a power of two, for the mask");

public:
    // Producer thread only.
    bool tryPush(const T& item)
    {
        const std::uint64_t head = m_head.load(std::memory_order_relaxed);
        if (head - m_tail.load(std::memory_order_acquire) == Capacity)
            return false;
        m_slots[head & Mask] = item;
        m_head.store(head + 1, std::memory_order_release);
        return true;
    }

    // Consumer thread only: calls `take` on every item present when it starts, oldest
    // first, and frees their slots. Returns how many there were.
    template <typename Take>
    std::size_t drain(Take&& take)
    {
        const std::uint64_t head = m_head.load(std::memory_order_acquire);
        const std::uint64_t first = m_tail.load(std::memory_order_relaxed);
        for (std::uint64_t tail = first; tail != head; ++tail)
            take(static_cast<const T&>(m_slots[tail & Mask]));
        m_tail.store(head, std::memory_order_release);
        return std::size_t(head - first);
    }

private:
    static constexpr std::uint64_t Mask = Capacity - 1;
    // Apart, so that the two sides do not keep taking the same cache line from each other.
    static constexpr std::size_t LineSize = 64;

    alignas(LineSize) std::atomic<std::uint64_t> m_head{0}; // written by the producer
    alignas(LineSize) std::atomic<std::uint64_t> m_tail{0}; // written by the consumer
    alignas(LineSize) std::array<T, Capacity> m_slots{};
};

} // namespace lumisona::core
