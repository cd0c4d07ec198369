#include "events/InputQueue.h"

InputQueue::InputQueue() : m_rings(std::make_unique<std::array<Ring, Devices>>()) {}

bool InputQueue::push(int device, Message message)
{
    if (device < 0 || device >= Devices)
        return false;
    Ring& ring = (*m_rings)[std::size_t(device)];
    const std::uint32_t head = ring.head.load(std::memory_order_relaxed);
    if (head - ring.tail.load(std::memory_order_acquire) >= Capacity) {
        m_lost.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    ring.entries[head % Capacity] = message;
    ring.head.store(head + 1, std::memory_order_release);
    return true;
}
