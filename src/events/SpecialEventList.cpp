/*
 * Keeps special events in a fixed array of slots that is always in column order. One mutex guards
 * it, m_count marks the live prefix, and a zero event word ends that prefix. insert(), set(),
 * remove() and shift() keep the order, and each change to the slots raises m_revision. A media
 * event stores its file name in a separate name table and keeps the name's index in the top byte
 * of its kind. Batch gathers inserts aside and writes them in one sorted pass, but only into an
 * empty list; once the list has events, Batch passes each insert straight to the list.
 */
#include "events/SpecialEventList.h"

#include <algorithm>

namespace lumisona::events {

// A kind without a name gets an empty string.
QString eventkind::name(std::uint8_t kind)
{
    switch (kind) {
    case PolyAfterTouch:
        return QStringLiteral("After touch Polifónico");
    case Controller:
        return QStringLiteral("Controlador");
    case ProgramChange:
        return QStringLiteral("Cambio de Instrumento");
    case ChannelAfterTouch:
        return QStringLiteral("Channel After touch");
    case PitchWheel:
        return QStringLiteral("Pitch Wheel");
    case Audio:
        return QStringLiteral("Audio");
    case Video:
        return QStringLiteral("Video");
    }
    return QString();
}

bool eventkind::isMedia(std::uint8_t kind) { return kind == Audio || kind == Video; }

// All Slots entries exist from the start, so any index below Slots can be written without growing
// the array.
SpecialEventList::SpecialEventList() : m_slots(Slots) {}

int SpecialEventList::count() const
{
    std::lock_guard lock(m_mutex);
    return m_count;
}

SpecialEvent SpecialEventList::at(int index) const
{
    std::lock_guard lock(m_mutex);
    // The bound is Slots, not m_count, so an index past the live events returns whatever that slot
    // holds.
    if (index < 0 || index >= Slots)
        return {};
    return m_slots[std::size_t(index)];
}

std::vector<SpecialEvent> SpecialEventList::events() const
{
    std::lock_guard lock(m_mutex);
    return {m_slots.begin(), m_slots.begin() + m_count};
}

// The caller holds m_mutex. The count stops at the first zero event word: words 0x90, 0xB0, 0,
// 0xC0 give 2.
void SpecialEventList::recount()
{
    int n = 0;
    while (n < Slots && m_slots[std::size_t(n)].event != 0)
        ++n;
    m_count = n;
}

// The caller holds m_mutex. Returns the first name slot that holds fileName or is empty, or -1
// when every slot holds another name.
int SpecialEventList::mediaIndexFor(const QString& fileName) const
{
    for (int j = 0; j < MediaNames; ++j)
        if (m_names[std::size_t(j)] == fileName || m_names[std::size_t(j)].isEmpty())
            return j;
    return -1;
}

SpecialEventList::InsertOutcome SpecialEventList::insert(std::uint8_t kind, std::uint32_t message, int column,
                                                         const QString& fileName, bool allowDuplicate)
{
    InsertResult result = InsertResult::Inserted;
    {
        std::lock_guard lock(m_mutex);
        // An out-of-range column changes nothing and brings no refusal text.
        if (column > MaxColumn)
            return {InsertResult::ColumnOutOfRange, {}};

        // i is where the events of column begin. With columns [3,5,5,9], column 5 gives 1, so the
        // new event goes ahead of both 5s.
        const int i = firstSlotFrom(column, m_count);
        const SpecialEvent& found = m_slots[std::size_t(i)];
        // The channel is the low nibble of message. An event replaces in place only when a live
        // event at i has the same column and channel and duplicates are not allowed.
        const bool sameSpot = found.column == column && std::uint32_t(found.channel) == (message & 0xF);
        const bool replace = !allowDuplicate && sameSpot && i < m_count;
        const bool media = eventkind::isMedia(kind);
        const int nameIndex = media ? mediaIndexFor(fileName) : 0;

        // A replacement takes no new slot, so only a growing list can be full.
        if (nameIndex < 0)
            result = InsertResult::MediaTableFull;
        else if (replace ? (i >= m_count && m_count >= MaxEvents) : m_count >= MaxEvents)
            result = InsertResult::ListFull;
        if (result == InsertResult::Inserted) {
            // The live events from i move one slot right, over the slot at m_count.
            if (!replace)
                std::move_backward(m_slots.begin() + i, m_slots.begin() + m_count, m_slots.begin() + m_count + 1);
            SpecialEvent& slot = m_slots[std::size_t(i)];
            slot.column = column;
            if (media) {
                m_names[std::size_t(nameIndex)] = fileName;
                // A media event keeps the shared media word; the name's index goes in the top byte
                // of kind and the kind in the low bits.
                slot.event = eventkind::MediaEventWord;
                slot.kind = std::uint32_t(nameIndex) << 24;
            } else {
                slot.event = message;
                slot.kind = 0;
            }
            slot.kind |= kind;
            slot.channel = std::int32_t(message & 0xF);
            // A zero word ends the list at i, so the count is worked out again rather than raised
            // by one.
            if (slot.event == 0)
                recount(); // a message of 0 ends the list here
            else if (!replace || i >= m_count)
                ++m_count;
            if (replace)
                result = InsertResult::Replaced;
            ++m_revision;
        }
    }
    // takeRefusal() locks m_mutex itself, so it is called only after the scope above has released
    // it.
    if (result == InsertResult::ListFull || result == InsertResult::MediaTableFull)
        return {result, takeRefusal(result)};
    return {result, {}};
}

// The batch gathers events only if the list is empty when it is built.
SpecialEventList::Batch::Batch(SpecialEventList& list, Order order)
    : m_list(list), m_order(order), m_direct(list.count() != 0)
{
}

// Destruction commits whatever is still pending.
SpecialEventList::Batch::~Batch() { commit(); }

SpecialEventList::InsertOutcome SpecialEventList::Batch::insert(std::uint8_t kind, std::uint32_t message, int column,
                                                                const QString& fileName)
{
    const bool media = eventkind::isMedia(kind);
    if (m_direct || (!media && message == 0)) {
        // A message of 0 would end the list where it lands: only the list itself knows where.
        commit();
        m_direct = true;
        return m_list.insert(kind, message, column, fileName, false);
    }
    if (column > MaxColumn)
        return {InsertResult::ColumnOutOfRange, {}};
    // m_arrivalEnd maps each column 0..MaxColumn to the m_pending index of its latest arrival, or
    // -1 for none. It is allocated with the first gathered event and freed by commit().
    if (m_arrivalEnd.empty())
        m_arrivalEnd.assign(std::size_t(MaxColumn) + 1, -1);

    // As the list would: an event on the channel of the column's first event replaces it,
    // any other goes first in its column (with AsRead: the last event, and last).
    int& end = m_arrivalEnd[std::size_t(column)];
    const int channel = int(message & 0xF);
    // Only the column's latest arrival can be replaced, and only on its own channel. commit() puts
    // that arrival first in its column, or last with AsRead.
    const bool replace = end >= 0 && m_pending[std::size_t(end)].event.channel == channel;
    InsertResult refused = InsertResult::Inserted;
    int nameIndex = 0;
    {
        // The name table belongs to the list, so it is checked and written under the list's mutex
        // even while events are only being gathered.
        std::lock_guard lock(m_list.m_mutex);
        nameIndex = media ? m_list.mediaIndexFor(fileName) : 0;
        if (nameIndex < 0)
            refused = InsertResult::MediaTableFull;
        else if (!replace && int(m_pending.size()) >= MaxEvents)
            refused = InsertResult::ListFull;
        else if (media)
            m_list.m_names[std::size_t(nameIndex)] = fileName;
    }
    if (refused != InsertResult::Inserted)
        return {refused, m_list.takeRefusal(refused)};

    SpecialEvent event;
    event.column = column;
    event.channel = channel;
    event.event = media ? eventkind::MediaEventWord : message;
    event.kind = (media ? std::uint32_t(nameIndex) << 24 : 0) | kind;
    if (replace) {
        m_pending[std::size_t(end)].event = event;
        return {InsertResult::Replaced, {}};
    }
    // The new event becomes its column's latest arrival. Its arrival number also orders it in
    // commit().
    end = int(m_pending.size());
    m_pending.push_back({event, end});
    return {InsertResult::Inserted, {}};
}

void SpecialEventList::Batch::commit()
{
    // With nothing gathered, the list and its revision stay as they were.
    if (m_pending.empty())
        return;
    // Column order; within a column the latest first, as one-by-one insertion leaves them, or
    // as they came.
    const bool asRead = m_order == Order::AsRead;
    // Arrivals at columns 4, 2, 4 (orders 0, 1, 2) sort as 2, then 4 of order 2, then 4 of order
    // 0; with AsRead the two 4s are order 0 then order 2.
    std::sort(m_pending.begin(), m_pending.end(), [asRead](const Pending& a, const Pending& b) {
        if (a.event.column != b.event.column)
            return a.event.column < b.event.column;
        return asRead ? a.order < b.order : a.order > b.order;
    });
    {
        std::lock_guard lock(m_list.m_mutex);
        // This overwrites the first slots of a list that was empty when gathering began. The
        // default event written after the last one ends the list.
        std::transform(m_pending.begin(), m_pending.end(), m_list.m_slots.begin(),
                       [](const Pending& p) { return p.event; });
        m_list.m_count = int(m_pending.size());
        m_list.m_slots[std::size_t(m_list.m_count)] = SpecialEvent{};
        ++m_list.m_revision;
    }
    m_pending.clear();
    m_arrivalEnd.clear();
    // Any later insert goes straight to the list.
    m_direct = true; // the list has events now
}

// Only the first refusal after remove(), clear(), restore(), clearAll() or construction gets the
// text; later ones get an empty string.
QString SpecialEventList::takeRefusal(InsertResult result)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_refusalTold)
            return {};
        m_refusalTold = true;
    }
    return refusalText(result);
}

QString SpecialEventList::refusalText(InsertResult result)
{
    return result == InsertResult::ListFull
               ? QStringLiteral("La lista de eventos especiales está llena (65535 eventos). "
                                "El evento no se agregó; borre eventos para hacer lugar.")
               : QStringLiteral("Ya hay 128 archivos de sonido y video distintos en los eventos. "
                                "El evento no se agregó.");
}

void SpecialEventList::remove(int index)
{
    std::lock_guard lock(m_mutex);
    if (index < 0 || index > m_count)
        return;
    // The slots after index move down one, up to and including the slot past the last live event.
    // When that range reaches the final slot, the final slot is reset.
    const int last = std::min(m_count + 1, Slots - 1);
    std::move(m_slots.begin() + index + 1, m_slots.begin() + last + 1, m_slots.begin() + index);
    if (last == Slots - 1)
        m_slots[std::size_t(last)] = SpecialEvent{};
    recount();
    // Removing makes room, so the next refusal is shown again.
    m_refusalTold = false;
    ++m_revision;
}

std::optional<int> SpecialEventList::set(int index, const SpecialEvent& event)
{
    std::lock_guard lock(m_mutex);
    // A zero event word is refused because it would end the list at index.
    if (index < 0 || index >= m_count || event.event == 0)
        return std::nullopt;
    ++m_revision;
    const auto at = [this](int i) { return m_slots[std::size_t(i)].column; };
    const bool inOrder =
        (index == 0 || at(index - 1) <= event.column) && (index + 1 == m_count || event.column <= at(index + 1));
    // An event that still fits between its neighbours' columns keeps its index.
    if (inOrder) {
        m_slots[std::size_t(index)] = event;
        return index;
    }
    // Out of the list, then in again before the events of its column.
    const auto first = m_slots.begin();
    std::move(first + index + 1, first + m_count, first + index);
    // Columns [2,5,7,9], setting index 1 to column 8: removal leaves [2,7,9], place is 2, and the
    // result is [2,7,8,9] with 2 returned.
    const int place = firstSlotFrom(event.column, m_count - 1);
    std::move_backward(first + place, first + m_count - 1, first + m_count);
    m_slots[std::size_t(place)] = event;
    return place;
}

// The media names are kept, unlike in clearAll().
void SpecialEventList::clear()
{
    std::lock_guard lock(m_mutex);
    std::fill(m_slots.begin(), m_slots.end(), SpecialEvent{});
    m_count = 0;
    m_refusalTold = false;
    ++m_revision;
}

SpecialEventList::Contents SpecialEventList::contents() const
{
    std::lock_guard lock(m_mutex);
    Contents kept;
    kept.events.assign(m_slots.begin(), m_slots.begin() + m_count);
    kept.names = m_names;
    return kept;
}

void SpecialEventList::restore(const Contents& contents)
{
    std::lock_guard lock(m_mutex);
    // At most MaxEvents events are copied, in the order given, and every slot after them is reset;
    // contents() hands them over in column order.
    const auto count = std::min<std::size_t>(contents.events.size(), std::size_t(MaxEvents));
    std::copy_n(contents.events.begin(), count, m_slots.begin());
    std::fill(m_slots.begin() + std::ptrdiff_t(count), m_slots.end(), SpecialEvent{});
    m_names = contents.names;
    m_count = int(count);
    m_refusalTold = false;
    ++m_revision;
}

void SpecialEventList::clearAll()
{
    std::lock_guard lock(m_mutex);
    std::fill(m_slots.begin(), m_slots.end(), SpecialEvent{});
    for (QString& n : m_names)
        n.clear();
    m_count = 0;
    m_refusalTold = false;
    ++m_revision;
}

// Every event at or after fromColumn moves by width, and earlier events stay. With columns
// [3,5,9], shift(5, 2) gives [3,7,11].
void SpecialEventList::shift(int fromColumn, int width)
{
    std::lock_guard lock(m_mutex);
    int i = 0;
    while (i < m_count && m_slots[std::size_t(i)].column < fromColumn)
        ++i;
    for (; i < m_count; ++i)
        m_slots[std::size_t(i)].column += width;
    ++m_revision;
}

// The first of the first `count` slots whose column is not before `column`: the list is
// always in column order (insertions, edits and shifts keep it so).
int SpecialEventList::firstSlotFrom(int column, int count) const
{
    // The caller holds m_mutex. With columns [3,5,5,9], column 6 gives 3, column 10 gives 4, and
    // column 0 gives 0.
    return int(std::lower_bound(m_slots.begin(), m_slots.begin() + count, column,
                                [](const SpecialEvent& e, int c) { return e.column < c; }) -
               m_slots.begin());
}

QString SpecialEventList::mediaName(int index) const
{
    std::lock_guard lock(m_mutex);
    // A name index outside 0..MediaNames-1 gives an empty string.
    if (index < 0 || index >= MediaNames)
        return {};
    return m_names[std::size_t(index)];
}

std::uint64_t SpecialEventList::revision() const
{
    // A caller can compare two readings to tell whether the slots changed in between.
    std::lock_guard lock(m_mutex);
    return m_revision;
}

int SpecialEventList::firstAfterColumn(int column) const
{
    std::lock_guard lock(m_mutex);
    int i = 0;
    // This is a linear scan: with columns [3,5,5,9], column 5 gives 3, and a column past all the
    // events gives m_count.
    while (i < m_count && m_slots[std::size_t(i)].column <= column)
        ++i;
    return i;
}

} // namespace lumisona::events
