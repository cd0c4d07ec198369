/*
 * Tests for SpecialEventList, a list of special events kept in column order and closed by an end
 * record: reading index count() gives an event word of 0. Most tests build a small list through
 * the local add helper and check the order, the events' words and what each insert returns.
 * Replacement is tested against the first event of a column with the same channel, and refused
 * inserts against the column limit, the event limit and the 128-name media table. Batch insertion
 * must give exactly the outcomes and list that one-by-one insertion gives, and AsRead order keeps
 * each column in file order. The later tests cover shift, remove and clear, and concurrent inserts
 * from two threads.
 */
#include "events/SpecialEventList.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <thread>

namespace lumisona::events {

namespace {

// Packs a controller message into the event word: status 0xB0 plus channel in the low byte, then
// the controller number, then the value; controller(1, 7, 90) gives 0xB1 | 0x07 << 8 | 0x5A << 16
// = 0x5A07B1.
constexpr std::uint32_t controller(int ch, int number, int value)
{
    return std::uint32_t(0xB0 + ch) | std::uint32_t(number) << 8 | std::uint32_t(value) << 16;
}
// A program change has no third byte: program(3, 9) is 0xC3 | 0x09 << 8 = 0x09C3.
constexpr std::uint32_t program(int ch, int p) { return std::uint32_t(0xC0 + ch) | std::uint32_t(p) << 8; }

// Insert with duplicates as the caller says.
SpecialEventList::InsertResult add(SpecialEventList& l, std::uint8_t kind, std::uint32_t msg, int column,
                                   bool allowDuplicate = false, const QString& file = {})
{
    // The file comes before allowDuplicate in insert's arguments; only the result is kept, so
    // tests that check the refusal text call insert directly.
    return l.insert(kind, msg, column, file, allowDuplicate).result;
}

} // namespace

TEST(SpecialEventList, KeepsColumnOrderAndTheEndRecord)
{
    SpecialEventList l;
    add(l, eventkind::Controller, controller(0, 7, 100), 300);
    add(l, eventkind::Controller, controller(1, 7, 90), 100);
    // A pitch wheel word on channel 0 with data2 0x40, written inline because no helper builds it.
    add(l, eventkind::PitchWheel, 0xE0 | 0x40 << 16, 200);
    ASSERT_EQ(l.count(), 3);
    EXPECT_EQ(l.at(0).column, 100);
    EXPECT_EQ(l.at(1).column, 200);
    EXPECT_EQ(l.at(2).column, 300);
    // Reading at count() reads the end record, whose event word is 0.
    EXPECT_EQ(l.at(3).event, 0u) << "the slot after the last event ends the list";
    EXPECT_EQ(l.at(1).kindNumber(), eventkind::PitchWheel);
    // The event at column 100 was built with status 0xB1, and its channel reads back as 1.
    EXPECT_EQ(l.at(0).channel, 1);
}

// An edit (the event list window) keeps the list in column order: the writer and the
// player walk it in that order and stopped at the first event out of it.
TEST(SpecialEventList, AnEditedEventKeepsTheListInColumnOrder)
{
    struct Case {
        const char* what;
        int index;
        int column;
        std::optional<int> storedAt;
        std::vector<int> columns; // the list's columns afterwards, by the events' values
    };
    // In the fourth case the event at index 0 leaves column 100, so the list is 200, 300, 300
    // before it goes back in; it goes before both 300s and is stored at 1. In the last case index
    // 4 is the end record: set returns nullopt and changes nothing.
    const Case cases[] = {
        {"a column still in order keeps the place", 1, 150, 1, {100, 150, 300, 300}},
        {"the same column keeps the place", 2, 300, 2, {100, 200, 300, 300}},
        {"moved before the first", 2, 50, 0, {50, 100, 200, 300}},
        {"moved to a column that has events goes first in it", 0, 300, 1, {200, 300, 300, 300}},
        {"moved past the last", 1, 900, 3, {100, 300, 300, 900}},
        {"no event there", 4, 10, std::nullopt, {100, 200, 300, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpecialEventList l;
        add(l, eventkind::Controller, controller(0, 7, 1), 100);
        add(l, eventkind::Controller, controller(0, 7, 2), 200);
        add(l, eventkind::Controller, controller(1, 7, 4), 300);
        add(l, eventkind::Controller, controller(0, 7, 3), 300);
        // The index is clamped to 3 so that the end-record case still copies a real event to edit.
        SpecialEvent edited = l.at(std::min(c.index, 3));
        edited.column = c.column;
        edited.event = controller(2, 10, 99);
        // Taken before set so that a stored edit can be seen to raise the revision.
        const std::uint64_t before = l.revision();
        EXPECT_EQ(l.set(c.index, edited), c.storedAt);
        std::vector<int> columns;
        for (int i = 0; i < l.count(); ++i)
            columns.push_back(l.at(i).column);
        EXPECT_EQ(columns, c.columns);
        if (c.storedAt) {
            EXPECT_EQ(l.at(*c.storedAt).event, controller(2, 10, 99));
            EXPECT_NE(l.revision(), before);
        }
        EXPECT_EQ(l.at(4).event, 0u) << "the end record stays";
    }
}

TEST(SpecialEventList, SameColumnAndChannelReplacesUnlessDuplicatesAreAllowed)
{
    struct Case {
        const char* what;
        int firstChannel;
        bool allowDuplicate;
        SpecialEventList::InsertResult expect;
        int expectCount;
    };
    // Replacement compares the channel and column, not the kind: a controller replaces a program
    // change on the same channel. Whatever is inserted goes before the events already in that
    // column, so at(0) is always the new event.
    const Case cases[] = {
        {"same channel replaces the program change", 2, false, SpecialEventList::InsertResult::Replaced, 1},
        {"other channel goes before it", 3, false, SpecialEventList::InsertResult::Inserted, 2},
        {"duplicates allowed go before it", 2, true, SpecialEventList::InsertResult::Inserted, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpecialEventList l;
        add(l, eventkind::ProgramChange, program(c.firstChannel, 5), 100);
        EXPECT_EQ(add(l, eventkind::Controller, controller(2, 10, 64), 100, c.allowDuplicate), c.expect);
        ASSERT_EQ(l.count(), c.expectCount);
        EXPECT_EQ(l.at(0).event, controller(2, 10, 64));
        EXPECT_EQ(l.at(0).kindNumber(), eventkind::Controller);
        if (c.expectCount == 2) {
            EXPECT_EQ(l.at(1).event, program(c.firstChannel, 5));
        }
    }
}

TEST(SpecialEventList, OnlyTheFirstEventOfAColumnIsReplaced)
{
    SpecialEventList l;
    add(l, eventkind::ProgramChange, program(3, 1), 50);
    add(l, eventkind::ProgramChange, program(2, 1), 50, true);
    add(l, eventkind::ProgramChange, program(3, 9), 50); // first of the column is on channel 2
    ASSERT_EQ(l.count(), 3);
    EXPECT_EQ(l.at(0).event, program(3, 9));
}

TEST(SpecialEventList, MediaEventsShareTheirFileName)
{
    SpecialEventList l;
    add(l, eventkind::Audio, 0, 10, false, QStringLiteral("/m/a.wav"));
    add(l, eventkind::Video, 0, 20, false, QStringLiteral("/m/b.avi"));
    add(l, eventkind::Audio, 0, 30, false, QStringLiteral("/m/a.wav"));
    ASSERT_EQ(l.count(), 3);
    // Every media event carries the same MediaEventWord; the file is found through the media index
    // instead.
    EXPECT_EQ(l.at(0).event, eventkind::MediaEventWord);
    EXPECT_EQ(l.at(0).mediaIndex(), 0);
    EXPECT_EQ(l.at(1).mediaIndex(), 1);
    EXPECT_EQ(l.at(2).mediaIndex(), 0);
    // The media table index sits above bit 24 of kind, with the kind number in the low byte: index
    // 1 with Video gives (1 << 24) | Video.
    EXPECT_EQ(l.at(1).kind, (1u << 24) | eventkind::Video);
    EXPECT_EQ(l.mediaName(1), QStringLiteral("/m/b.avi"));
    // A table slot that no event has filled reads as an empty string.
    EXPECT_EQ(l.mediaName(2), QString());
}

TEST(SpecialEventList, ColumnsAbove65535AreDropped)
{
    SpecialEventList l;
    // The limit includes 65535: column 65536 is refused, and 65535 is accepted on the next line.
    EXPECT_EQ(add(l, eventkind::Controller, controller(0, 1, 1), 65536),
              SpecialEventList::InsertResult::ColumnOutOfRange);
    EXPECT_EQ(add(l, eventkind::Controller, controller(0, 1, 1), 65535), SpecialEventList::InsertResult::Inserted);
    EXPECT_EQ(l.count(), 1);
}

TEST(SpecialEventList, AFullListRefusesWithOneMessageAndChangesNothing)
{
    SpecialEventList l;
    // Sixteen channels go into each column with duplicates allowed, so the 65535 events fill
    // columns 0 to 4095.
    for (int i = 0; i < SpecialEventList::MaxEvents; ++i)
        ASSERT_EQ(add(l, eventkind::Controller, controller(i % 16, 1, 1), i / 16, true),
                  SpecialEventList::InsertResult::Inserted);
    ASSERT_EQ(l.count(), 65535);
    const auto before = l.events();
    const auto first = l.insert(eventkind::Controller, controller(5, 2, 2), 10, {}, true);
    // Without duplicates, column 60000 has no event to replace, so this insert needs room too. It
    // is refused as well, but its refusal text is empty.
    const auto second = l.insert(eventkind::Controller, controller(5, 2, 2), 60000, {}, false);
    EXPECT_EQ(first.result, SpecialEventList::InsertResult::ListFull);
    EXPECT_EQ(second.result, SpecialEventList::InsertResult::ListFull);
    EXPECT_EQ(l.events(), before);
    EXPECT_EQ(l.at(65535).event, 0u);
    EXPECT_EQ(first.refusal, QStringLiteral("La lista de eventos especiales está llena (65535 eventos). "
                                            "El evento no se agregó; borre eventos para hacer lugar."));
    EXPECT_TRUE(second.refusal.isEmpty()) << "the refusal is told once, not for every event";
    // Replacing an event of a full list still works: it needs no room.
    EXPECT_EQ(add(l, eventkind::Controller, controller(15, 9, 9), 0), SpecialEventList::InsertResult::Replaced);
    l.remove(0);
    EXPECT_EQ(l.count(), 65534);
    // The remove above freed exactly one slot.
    EXPECT_EQ(add(l, eventkind::Controller, controller(5, 2, 2), 10, true), SpecialEventList::InsertResult::Inserted);
}

TEST(SpecialEventList, A129thMediaNameIsRefused)
{
    SpecialEventList l;
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(add(l, eventkind::Audio, 0, i, false, QStringLiteral("/s/%1.wav").arg(i)),
                  SpecialEventList::InsertResult::Inserted);
    const auto refused = l.insert(eventkind::Audio, 0, 500, QStringLiteral("/s/new.wav"), false);
    EXPECT_EQ(refused.result, SpecialEventList::InsertResult::MediaTableFull);
    EXPECT_EQ(refused.refusal, QStringLiteral("Ya hay 128 archivos de sonido y video distintos en los eventos. "
                                              "El evento no se agregó."));
    EXPECT_EQ(l.count(), 128);
    // The name table is shared by audio and video and looked up by file name, so an audio file's
    // name already in the table serves a video event.
    EXPECT_EQ(add(l, eventkind::Video, 0, 500, false, QStringLiteral("/s/7.wav")),
              SpecialEventList::InsertResult::Inserted)
        << "a name already in the table still serves";
}

// A batch must leave the list exactly as inserting one by one does, refusals included: many
// events on few columns (so replacements and columns shared by channels), columns past the
// limit, more media names than the table holds and more events than the list holds.
TEST(SpecialEventList, ABatchEndsAsInsertingOneByOne)
{
    for (const bool startFilled : {false, true}) {
        SCOPED_TRACE(startFilled ? "on a list with events" : "on an empty list");
        SpecialEventList oneByOne;
        SpecialEventList batched;
        if (startFilled) {
            oneByOne.insert(eventkind::Controller, controller(3, 7, 1), 20, {}, false);
            batched.insert(eventkind::Controller, controller(3, 7, 1), 20, {}, false);
        }
        std::mt19937 random(7);
        // Counts each result; the five that must appear are inserted, replaced, column out of
        // range, list full and media table full.
        std::map<SpecialEventList::InsertResult, int> seen;
        {
            // The inner scope closes the Batch before the lists are compared.
            SpecialEventList::Batch batch(batched);
            for (int i = 0; i < 90000; ++i) {
                const int pick = int(random() % 1000);
                // A pick below 5 (0.5%) lands past column 65535. Picks from 5 to 24 are media
                // events that draw on 140 names, more than the table holds. The 90000 inserts
                // exceed the 65535 events the list holds, and 40000 columns leave many repeats.
                const int column = pick < 5 ? 65536 + int(random() % 100) : int(random() % 40000);
                const bool media = pick >= 5 && pick < 25;
                const std::uint8_t kind =
                    media ? (pick % 2 ? eventkind::Audio : eventkind::Video) : std::uint8_t(eventkind::Controller);
                const std::uint32_t message = media ? 0 : controller(int(random() % 16), 1, i % 128);
                const QString file = media ? QStringLiteral("/m/%1.wav").arg(random() % 140) : QString();
                const auto expected = oneByOne.insert(kind, message, column, file, false);
                // Batch::insert takes no allowDuplicate argument; the one-by-one list is given
                // false to match it.
                const auto got = batch.insert(kind, message, column, file);
                ASSERT_EQ(got.result, expected.result) << "insertion " << i;
                ASSERT_EQ(got.refusal, expected.refusal) << "insertion " << i;
                ++seen[got.result];
            }
        }
        EXPECT_EQ(seen.size(), 5u) << "every outcome met";
        EXPECT_EQ(batched.count(), oneByOne.count());
        EXPECT_EQ(batched.events(), oneByOne.events());
        EXPECT_EQ(batched.at(batched.count()).event, 0u);
        for (int m = 0; m < SpecialEventList::MediaNames; ++m)
            EXPECT_EQ(batched.mediaName(m), oneByOne.mediaName(m));
        // The list goes on as any other: halving still finds the columns.
        EXPECT_EQ(batched.firstAfterColumn(30000), oneByOne.firstAfterColumn(30000));
    }
}

// Reading a file keeps its order within a column (so a list saved in its order reads back
// in it); an event on the channel of the column's last event replaces it.
TEST(SpecialEventList, ABatchInFileOrderKeepsTheOrderOfEachColumn)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> read;     // (channel, value) at column 10, in file order
        std::vector<std::pair<int, int>> expected; // the column afterwards, in list order
    } cases[] = {
        {"two channels", {{1, 1}, {0, 2}}, {{1, 1}, {0, 2}}},
        {"one channel twice: the later stays", {{0, 1}, {0, 2}}, {{0, 2}}},
        {"a channel again after another", {{0, 1}, {1, 2}, {0, 3}}, {{0, 1}, {1, 2}, {0, 3}}},
    };
    for (const Case& c : cases) {
        SpecialEventList list;
        {
            SpecialEventList::Batch batch(list, SpecialEventList::Batch::Order::AsRead);
            batch.insert(eventkind::Controller, controller(5, 7, 99), 3, {});
            for (const auto& [channel, value] : c.read)
                batch.insert(eventkind::Controller, controller(channel, 7, value), 10, {});
            batch.insert(eventkind::Controller, controller(5, 7, 99), 20, {});
        }
        std::vector<std::pair<int, int>> column;
        for (const SpecialEvent& e : list.events())
            if (e.column == 10)
                column.emplace_back(e.channel, int(e.event >> 16));
        EXPECT_EQ(column, c.expected) << c.what;
        EXPECT_EQ(list.count(), int(c.expected.size()) + 2) << c.what;
        EXPECT_EQ(list.at(0).column, 3) << c.what;
    }
}

TEST(SpecialEventList, DeleteShiftAndClear)
{
    SpecialEventList l;
    for (int column : {5, 10, 10, 20})
        add(l, eventkind::Controller, controller(0, 1, column), column, true);
    // Every event at column 10 or later moves by 100; the event at column 5 stays.
    l.shift(10, 100);
    EXPECT_EQ(l.at(0).column, 5);
    EXPECT_EQ(l.at(1).column, 110);
    EXPECT_EQ(l.at(2).column, 110);
    EXPECT_EQ(l.at(3).column, 120);
    // Index 1 is one of the two events now at 110; the rest close up behind it.
    l.remove(1);
    ASSERT_EQ(l.count(), 3);
    EXPECT_EQ(l.at(1).column, 110);
    EXPECT_EQ(l.at(2).column, 120);
    EXPECT_EQ(l.at(3).event, 0u);
    l.remove(7); // past the end: nothing happens
    EXPECT_EQ(l.count(), 3);
    add(l, eventkind::Audio, 0, 1, false, QStringLiteral("x.wav"));
    l.clear();
    EXPECT_EQ(l.count(), 0);
    EXPECT_EQ(l.mediaName(0), QStringLiteral("x.wav")) << "clearing the list keeps the media names";
    // Unlike clear, clearAll also empties the media name table.
    l.clearAll();
    EXPECT_EQ(l.mediaName(0), QString());
}

TEST(SpecialEventList, InsertionsFromAnotherThreadAreSerialised)
{
    SpecialEventList l;
    // Both threads insert 2000 duplicates at columns 0 to 1999 at once. A total of 4000 sorted by
    // column shows that no insert was lost or put out of order.
    std::thread input([&] {
        for (int i = 0; i < 2000; ++i)
            add(l, eventkind::Controller, controller(1, 1, i % 128), i, true);
    });
    for (int i = 0; i < 2000; ++i)
        add(l, eventkind::Controller, controller(2, 1, i % 128), i, true);
    input.join();
    const auto events = l.events();
    ASSERT_EQ(events.size(), 4000u);
    // Uses a strict less-than, so the events that share a column in any order still count as
    // sorted.
    EXPECT_TRUE(std::is_sorted(events.begin(), events.end(),
                               [](const SpecialEvent& a, const SpecialEvent& b) { return a.column < b.column; }));
}

} // namespace lumisona::events
