#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace lumisona::events {

// A non-note event tied to a canvas column: after-touch, controller, program change,
// pitch wheel, or a sound or video file played when playback reaches it.
struct SpecialEvent {
    std::int32_t column = 0;
    std::int32_t channel = 0;
    std::uint32_t event = 0; // stream event word; 0 marks the end of the list
    std::uint32_t kind = 0;  // bits 0..7 kind; bits 24..31 media name index for kinds 5 and 6

    std::uint8_t kindNumber() const { return std::uint8_t(kind & 0xFF); }
    int mediaIndex() const { return int(kind >> 24); }
    bool operator==(const SpecialEvent&) const = default;
};

namespace eventkind {
constexpr std::uint8_t PolyAfterTouch = 0;
constexpr std::uint8_t Controller = 1;
constexpr std::uint8_t ProgramChange = 2;
constexpr std::uint8_t ChannelAfterTouch = 3;
constexpr std::uint8_t PitchWheel = 4;
constexpr std::uint8_t Audio = 5;
constexpr std::uint8_t Video = 6;
constexpr std::uint32_t MediaEventWord = 0x40000000u; // only the position-notification flag
QString name(std::uint8_t kind);
bool isMedia(std::uint8_t kind);
} // namespace eventkind

// The score's special events, kept in column order in a fixed table of
// 65536 slots (at most 65535 events, so an end slot always remains), and the table of
// the 128 media file names they share.
//
// Threading: the program uses the list on the user-interface thread only; recording
// inserts there too, from what the input threads handed over. Every operation still takes
// the list's lock, so a reader on another thread (a benchmark, a test) stays safe.
class SpecialEventList {
public:
    static constexpr int Slots = 65536;
    static constexpr int MaxEvents = Slots - 1;
    static constexpr int MaxColumn = 65535;
    static constexpr int MediaNames = 128;

    enum class InsertResult { Inserted, Replaced, ColumnOutOfRange, ListFull, MediaTableFull };
    struct InsertOutcome {
        InsertResult result = InsertResult::Inserted;
        // For a refusal (full list, full name table): the text to show the user. Only the
        // first refusal since the list last had room carries it, so a flood of refused
        // events is told once.
        QString refusal;
    };

    SpecialEventList();

    int count() const;
    SpecialEvent at(int index) const; // the end record past the last event
    std::vector<SpecialEvent> events() const;

    // Puts the event at its column's place, after the events already there. With
    // allowDuplicate off an event in the column and on the channel of the first event of
    // that column replaces it. A full list or a full name table refuses the event and
    // changes nothing; the caller shows the outcome's refusal text when it has one.
    InsertOutcome insert(std::uint8_t kind, std::uint32_t message, int column, const QString& fileName,
                         bool allowDuplicate);
    // What a refusal says (ListFull, MediaTableFull), for an insertion the user asked for:
    // every one of those is told.
    static QString refusalText(InsertResult result);
    void remove(int index);
    // The event at index takes these values. It keeps its place while its column stays in
    // order with its neighbours; a column out of order takes it to the first place of that
    // column, as an insertion would (a list out of column order would be written and played
    // only up to the first event out of order). Returns where the event now is; nothing for
    // an index with no event or an event word of 0 (that would end the list).
    std::optional<int> set(int index, const SpecialEvent& event);
    // Empties the list; the media names stay.
    void clear();
    // Start-up: empties the list and the media names.
    void clearAll();
    // Adds width to the column of every event at or after fromColumn.
    void shift(int fromColumn, int width);

    QString mediaName(int index) const;

    // The whole list and its media names, kept aside (an undo step that replaces the whole
    // work) and given back as they were.
    struct Contents {
        std::vector<SpecialEvent> events;
        std::array<QString, MediaNames> names;
    };
    Contents contents() const;
    void restore(const Contents& contents);

    // Changes with every change of the list (an insertion, removal, edit, shift or clear):
    // who walks the list by index while it may change looks again when this moved.
    std::uint64_t revision() const;

    // The first event whose column is greater than column, or count().
    int firstAfterColumn(int column) const;

    // Many insertions into an empty list (reading a file) with the outcome of inserting them
    // one by one (allowDuplicate off), without moving the table's tail at each one: the
    // events gather aside and enter the list in one step at commit() or when the batch ends.
    // On a list that is not empty the batch inserts one by one.
    //
    // Reading a file keeps the file's order instead (AsRead): within a column each event goes
    // after the ones before it, and one on the channel of the column's last event replaces
    // it, so a list written in its order reads back in the same order.
    class Batch {
    public:
        enum class Order { LatestFirst, AsRead };
        explicit Batch(SpecialEventList& list, Order order = Order::LatestFirst);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        InsertOutcome insert(std::uint8_t kind, std::uint32_t message, int column, const QString& fileName);
        void commit();

    private:
        struct Pending {
            SpecialEvent event;
            int order = 0;
        };
        SpecialEventList& m_list;
        const Order m_order;
        bool m_direct = false;
        std::vector<Pending> m_pending;
        // Per column: the pending event at the end where the next one arrives (the first in
        // it, or with AsRead the last), or -1.
        std::vector<int> m_arrivalEnd;
    };

private:
    int countLocked() const { return m_count; }
    void recount();
    int firstSlotFrom(int column, int count) const;
    int mediaIndexFor(const QString& fileName) const;
    QString takeRefusal(InsertResult result);

    mutable std::mutex m_mutex;
    std::vector<SpecialEvent> m_slots;
    std::array<QString, MediaNames> m_names;
    int m_count = 0;
    bool m_refusalTold = false;
    std::uint64_t m_revision = 0;
};

} // namespace lumisona::events
