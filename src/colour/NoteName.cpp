/*
 * Builds the text shown for a note. On a channel whose drum box is checked, the note is looked up
 * in the drum table; on any other channel, the text is the pitch name and octave. Both tables are
 * function-local statics, filled on the first call and shared by every later one, and C++ makes
 * that first filling happen once even with several threads.
 */
#include "colour/ColourModel.h"

#include <array>

namespace lumisona::colour {

namespace {

// German-style naming: pitch class 11 is H.
const std::array<QString, 12>& pitchNames()
{
    // The index is the note's pitch class, note % 12, so C is entry 0 and all twelve entries are
    // needed.
    static const std::array<QString, 12> names{
        QStringLiteral("C"),  QStringLiteral("C#"), QStringLiteral("D"),  QStringLiteral("D#"),
        QStringLiteral("E"),  QStringLiteral("F"),  QStringLiteral("F#"), QStringLiteral("G"),
        QStringLiteral("G#"), QStringLiteral("A"),  QStringLiteral("A#"), QStringLiteral("H"),
    };
    return names;
}

// drumName subtracts this from the note, so note 13 reads entry 0 and note 84 reads the last of
// the 72.
constexpr int firstDrumNote = 13;

// Drum names for notes 13..84, exactly as the program has always shown them, slips included.
const std::array<QString, 72>& drumNames()
{
    static const std::array<QString, 72> names{
        QStringLiteral("Surdo Mute"),     QStringLiteral("Surdo Open"),       QStringLiteral("Hi Q"),
        QStringLiteral("Whip Slap"),      QStringLiteral("Scratch Push"),     QStringLiteral("Scratch Pull"),
        QStringLiteral("Finger Snap"),    QStringLiteral("Click Noise"),      QStringLiteral("Metronome Click"),
        QStringLiteral("Metronome Bell"), QStringLiteral("Sequence Click L"), QStringLiteral("Sequence Click L"),
        QStringLiteral("Brush Tap"),      QStringLiteral("Brush Swirl L"),    QStringLiteral("Brush Slap"),
        QStringLiteral("Brush Swirl H"),  QStringLiteral("Snare Roll"),       QStringLiteral("Castanet"),
        QStringLiteral("Snare L"),        QStringLiteral("Sticks"),           QStringLiteral("Bass Drum L"),
        QStringLiteral("Open Rim Shot"),  QStringLiteral("Bass Drum M"),      QStringLiteral("Bass Drum H"),
        QStringLiteral("Side Stick"),     QStringLiteral("Snare M"),          QStringLiteral("Hand Clap"),
        QStringLiteral("Snare H"),        QStringLiteral("Floor Tom L"),      QStringLiteral("Hihat Closed"),
        QStringLiteral("Floor Tom H"),    QStringLiteral("Hihat Pedal"),      QStringLiteral("Low Tom"),
        QStringLiteral("Hihat Open"),     QStringLiteral("Mid Tom L"),        QStringLiteral("Mid Tom H"),
        QStringLiteral("Crash Cymbal 1"), QStringLiteral("High Tom"),         QStringLiteral("Ride Cymbal 1"),
        QStringLiteral("Chinese Cymbal"), QStringLiteral("Ride Cymbal Cup"),  QStringLiteral("Tambourine"),
        QStringLiteral("Splash Cymbal"),  QStringLiteral("Cowbell"),          QStringLiteral("Crash Cymbal 2"),
        QStringLiteral("Vibra Slap"),     QStringLiteral("Ride Cymbal 2"),    QStringLiteral("Bongo H"),
        QStringLiteral("Bongo L"),        QStringLiteral("Conga H Mute"),     QStringLiteral("Conga L Open"),
        QStringLiteral("Conga L"),        QStringLiteral("Timbale H"),        QStringLiteral("Timbale L"),
        QStringLiteral("Agogo H"),        QStringLiteral(" Agogo L"),         QStringLiteral("Cabasa"),
        QStringLiteral("Maracas"),        QStringLiteral("Samba Whistle H"),  QStringLiteral("Samba Whistle L"),
        QStringLiteral("Guiro Short"),    QStringLiteral("Guiro Long"),       QStringLiteral("Claves"),
        QStringLiteral("Wood Block H"),   QStringLiteral("Wood Block L"),     QStringLiteral("Cuica Mute"),
        QStringLiteral("Cuica Open"),     QStringLiteral("Triangle Mute"),    QStringLiteral("Traingle Open"),
        QStringLiteral("Shaker"),         QStringLiteral("Jingle Bell"),      QStringLiteral("Bell Tree"),
    };
    return names;
}

bool isDrumChannel(std::uint8_t channel, bool channel10Drum, bool channel16Drum)
{
    // Channels count from 0, so 9 and 15 are MIDI channels 10 and 16. Each is percussion only
    // while its own box is checked, and no other channel ever is.
    return (channel == 9 && channel10Drum) || (channel == 15 && channel16Drum);
}

QString drumName(std::uint8_t note)
{
    // Notes below 13 or above 84 have no drum and read as an empty string, so the readout shows
    // nothing for them.
    const int index = note - firstDrumNote;
    if (index < 0 || index >= static_cast<int>(drumNames().size()))
        return QString();
    return drumNames()[static_cast<std::size_t>(index)];
}

QString pitchName(std::uint8_t note)
{
    // Notes 128..255 are not MIDI notes and read as a single space.
    if (note >= 128)
        return QStringLiteral(" ");
    // The octave is note div 12 minus 2: note 60 gives "C 3", note 0 gives "C -2" and note 127
    // gives "G 8".
    return pitchNames()[note % 12] + QLatin1Char(' ') + QString::number(note / 12 - 2);
}

} // namespace

QString NoteName(std::uint8_t note, std::uint8_t channel, bool channel10Drum, bool channel16Drum)
{
    // The drum flags only matter on channels 9 and 15: note 38 on channel 9 with channel10Drum
    // false still reads as a pitch, "D 1".
    return isDrumChannel(channel, channel10Drum, channel16Drum) ? drumName(note) : pitchName(note);
}

} // namespace lumisona::colour
