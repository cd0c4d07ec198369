#pragma once

#include "core/SpscRing.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace lumisona::events {

// Received MIDI messages on their way from the input threads to the user-interface thread.
// Each input device has a ring of its own, filled by that device's input thread alone and
// emptied by the user-interface thread alone, so neither ever waits for the other.
class InputQueue {
public:
    static constexpr int Devices = 8;
    static constexpr std::size_t Capacity = std::size_t(1) << 16; // per device: over six seconds of a 10 kHz flood

    struct Message {
        std::uint32_t message = 0;   // status in the low byte
        std::uint32_t timestamp = 0; // milliseconds since the input was started
        int device = 0;              // set by push()
    };

    InputQueue();

    // Input thread of `device`. False, and the message counted as lost, when its ring is full.
    // Never waits and never allocates.
    bool push(int device, Message message) noexcept;
    // User-interface thread: every waiting message, device by device, oldest first.
    template <typename Take>
    void drain(Take&& take)
    {
        for (Ring& ring : *m_rings)
            ring.drain(take);
    }
    // Messages that found their ring full since the start.
    std::uint64_t lost() const { return m_lost.load(std::memory_order_relaxed); }

private:
    using Ring = core::SpscRing<Message, Capacity>;
    std::unique_ptr<std::array<Ring, Devices>> m_rings;
    std::atomic<std::uint64_t> m_lost{0};
};

} // namespace lumisona::events
