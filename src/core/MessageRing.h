#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <type_traits>

namespace lumisona::core {

// A bounded first-in first-out queue of MIDI messages of any length (a short message or a
// whole system exclusive) between exactly one producer thread and one consumer thread,
// without locks: neither side ever waits or allocates. Each message carries a stamp (a due
// time, say) beside its bytes.
//
// A record is its stamp, its length and its bytes, written at the head of a ring of bytes;
// the consumer may look at the oldest record before it takes it. Ordering as in SpscRing:
// the producer publishes with a release store of the head, the consumer frees with a
// release store of the tail.
template <std::size_t Capacity, typename Stamp = std::int64_t>
class MessageRing {
    static_assert(Capacity >= 64 && (Capacity & (Capacity - 1)) == 0, "a power of two, for the mask");
    static_assert(std::is_trivially_copyable_v<Stamp>);

public:
    // The oldest message, as it lies in the ring: its bytes may wrap around the ring's end,
    // so they come in two parts (the second often empty).
    struct Message {
        Stamp stamp{};
        std::span<const std::uint8_t> first;
        std::span<const std::uint8_t> second;
        std::size_t size() const noexcept { return first.size() + second.size(); }
        std::uint8_t operator[](std::size_t i) const noexcept
        {
            return i < first.size() ? first[i] : second[i - first.size()];
        }
        void copyTo(std::uint8_t* into) const noexcept
        {
            std::memcpy(into, first.data(), first.size());
            if (!second.empty())
                std::memcpy(into + first.size(), second.data(), second.size());
        }
    };

    // Producer thread only. False when the ring has no room for it now (or it is empty or
    // longer than the ring can ever hold).
    bool tryPush(const Stamp& stamp, std::span<const std::uint8_t> bytes) noexcept
    {
        if (bytes.empty() || bytes.size() > Capacity - HeaderBytes)
            return false;
        const std::uint64_t head = m_head.load(std::memory_order_relaxed);
        const std::uint64_t tail = m_tail.load(std::memory_order_acquire);
        const std::uint64_t need = HeaderBytes + bytes.size();
        if (Capacity - (head - tail) < need)
            return false;
        std::uint8_t header[HeaderBytes];
        std::memcpy(header, &stamp, sizeof stamp);
        const auto length = std::uint32_t(bytes.size());
        std::memcpy(header + sizeof stamp, &length, sizeof length);
        write(head, header, HeaderBytes);
        write(head + HeaderBytes, bytes.data(), bytes.size());
        m_head.store(head + need, std::memory_order_release);
        return true;
    }

    // Consumer thread only: the oldest message, left in the ring until pop().
    std::optional<Message> peek() const noexcept
    {
        const std::uint64_t tail = m_tail.load(std::memory_order_relaxed);
        if (m_head.load(std::memory_order_acquire) == tail)
            return std::nullopt;
        std::uint8_t header[HeaderBytes];
        read(tail, header, HeaderBytes);
        Message message;
        std::uint32_t length = 0;
        std::memcpy(&message.stamp, header, sizeof message.stamp);
        std::memcpy(&length, header + sizeof message.stamp, sizeof length);
        const std::size_t start = std::size_t((tail + HeaderBytes) & Mask);
        const std::size_t firstPart = std::min<std::size_t>(length, Capacity - start);
        message.first = {m_bytes.data() + start, firstPart};
        message.second = {m_bytes.data(), length - firstPart};
        return message;
    }

    // Consumer thread only: frees the oldest message (the one peek() gave).
    void pop() noexcept
    {
        const std::uint64_t tail = m_tail.load(std::memory_order_relaxed);
        std::uint8_t header[HeaderBytes];
        read(tail, header, HeaderBytes);
        std::uint32_t length = 0;
        std::memcpy(&length, header + sizeof(Stamp), sizeof length);
        m_tail.store(tail + HeaderBytes + length, std::memory_order_release);
    }

private:
    static constexpr std::uint64_t Mask = Capacity - 1;
    static constexpr std::size_t HeaderBytes = sizeof(Stamp) + sizeof(std::uint32_t);
    static constexpr std::size_t LineSize = 64;

    void write(std::uint64_t at, const std::uint8_t* from, std::size_t size) noexcept
    {
        const std::size_t start = std::size_t(at & Mask);
        const std::size_t firstPart = std::min(size, Capacity - start);
        std::memcpy(m_bytes.data() + start, from, firstPart);
        std::memcpy(m_bytes.data(), from + firstPart, size - firstPart);
    }
    void read(std::uint64_t at, std::uint8_t* into, std::size_t size) const noexcept
    {
        const std::size_t start = std::size_t(at & Mask);
        const std::size_t firstPart = std::min(size, Capacity - start);
        std::memcpy(into, m_bytes.data() + start, firstPart);
        std::memcpy(into + firstPart, m_bytes.data(), size - firstPart);
    }

    alignas(LineSize) std::atomic<std::uint64_t> m_head{0}; // written by the producer
    alignas(LineSize) std::atomic<std::uint64_t> m_tail{0}; // written by the consumer
    alignas(LineSize) std::array<std::uint8_t, Capacity> m_bytes{};
};

} // namespace lumisona::core
