/*
 * Stamps each message with its device number and pushes it onto that device's own ring; a message
 * refused by a full ring is counted as lost.
 */
#include "events/InputQueue.h"

namespace lumisona::events {

InputQueue::InputQueue() : m_rings(std::make_unique<std::array<Ring, Devices>>()) {}

bool InputQueue::push(int device, Message message) noexcept
{
    if (device < 0 || device >= Devices)
        return false;
    message.device = device;
    if ((*m_rings)[std::size_t(device)].tryPush(message))
        return true;
    // Relaxed order is enough, because the count guards no other data.
    m_lost.fetch_add(1, std::memory_order_relaxed);
    return false;
}

} // namespace lumisona::events
