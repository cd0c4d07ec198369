/*
 * Checks the text NoteName gives for a note number on a zero-based channel with two drum flags.
 * Melodic notes get a letter, an optional sharp and an octave, and notes above 127 get a single
 * space. Drum names come only on channel 9 with the first flag or channel 15 with the second, and
 * only for notes 13 to 84; any other note there gives an empty string.
 */
#include "colour/ColourModel.h"

#include <gtest/gtest.h>

#include <ostream>

namespace lumisona::colour {

using colour::NoteName;

// Readable failures: gtest would otherwise print a QString as raw UTF-16 units.
void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

TEST(NoteNameTest, NamesOnMelodicAndPercussionChannels)
{
    struct Case {
        int note, channel;
        bool drum10, drum16;
        const char* expected;
    };
    // The octave fits note / 12 - 2: 60 gives 5 - 2 = 3 and 0 gives -2. 127 is 10 * 12 + 7, so it
    // is the eighth pitch of octave 8, G. The twelfth pitch is written H.
    const Case cases[] = {
        {60, 0, false, false, "C 3"},
        {61, 0, false, false, "C# 3"},
        {0, 0, false, false, "C -2"},
        {11, 0, false, false, "H -2"},
        {71, 3, true, true, "H 3"},
        {127, 0, false, false, "G 8"},
        {128, 0, false, false, " "},
        {255, 0, false, false, " "},
        // Only MIDI channels 10 and 16 can be drums, each by its own box.
        {35, 9, true, false, "Bass Drum M"},
        {35, 9, false, false, "H 0"},
        {35, 9, false, true, "H 0"},
        {35, 15, false, true, "Bass Drum M"},
        {35, 15, true, false, "H 0"},
        {35, 3, true, true, "H 0"},
        {90, 15, false, true, ""},
        {12, 9, true, false, ""},
        {85, 9, true, false, ""},
        {200, 9, true, false, ""},
        {13, 9, true, false, "Surdo Mute"},
        {23, 9, true, false, "Sequence Click L"},
        {24, 9, true, false, "Sequence Click L"},
        {36, 9, true, false, "Bass Drum H"},
        {42, 9, true, false, "Hihat Closed"},
        {68, 9, true, false, " Agogo L"},
        {81, 9, true, false, "Traingle Open"},
        {84, 9, true, false, "Bell Tree"},
    };
    for (const Case& c : cases) {
        // The loop runs one expectation per row, so this names the row in any failure.
        SCOPED_TRACE(testing::Message() << "note " << c.note << " channel " << c.channel << " drums " << c.drum10
                                        << c.drum16);
        EXPECT_EQ(NoteName(std::uint8_t(c.note), std::uint8_t(c.channel), c.drum10, c.drum16),
                  QString::fromUtf8(c.expected));
    }
}

TEST(NoteNameTest, EveryDrumNoteHasANameAndNoOtherNoteDoes)
{
    // The loop covers every value a uint8_t can hold, so each note outside 13..84 on a drum
    // channel must come back empty, including those above 127.
    for (int note = 0; note < 256; ++note) {
        const bool named = !NoteName(std::uint8_t(note), 9, true, false).isEmpty();
        EXPECT_EQ(named, note >= 13 && note <= 84) << "note " << note;
    }
}

} // namespace lumisona::colour
