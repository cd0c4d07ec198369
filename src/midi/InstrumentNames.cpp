/*
 * Supplies the names the instrument lists show: the 128 General MIDI program names and the drum
 * kit names, each built once on first use and then shared by reference. It also reads the list
 * files that can replace those names, and finds the folder they live in. readListFile turns a file
 * into one entry per line. programDirectory decides where the caller should look for that file,
 * preferring a copy beside the executable over an installed data folder.
 */
#include "midi/InstrumentNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lumisona::midi {

// Built on the first call, once, as any function-local static is. The item index is the program
// number 0..127, so each text's leading number is one higher than its index.
const QStringList& instruments::programNames()
{
    static const QStringList names = {
        QStringLiteral("1 Grand Piano"),
        QStringLiteral("2 Brite  Grand Piano"),
        QStringLiteral("3 Electric Grand Piano"),
        QStringLiteral("4 Honky Tonk Piano"),
        QStringLiteral("5 Electric Piano 1"),
        QStringLiteral("6 Electric Piano 2"),
        QStringLiteral("7 Harpsicord"),
        QStringLiteral("8 Clavinet"),
        QStringLiteral("9 Celesta"),
        QStringLiteral("10 Glockenspiel"),
        QStringLiteral("11 Music Box"),
        QStringLiteral("12 Vibes"),
        QStringLiteral("13 Marimba"),
        QStringLiteral("14 Xylophon"),
        QStringLiteral("15 Tubular Bell"),
        QStringLiteral("16 Duclimer"),
        QStringLiteral("17 Draw Organ"),
        QStringLiteral("18 Percussion Organ"),
        QStringLiteral("19 Rock Organ"),
        QStringLiteral("20 Church Organ"),
        QStringLiteral("21 Reed Organ"),
        QStringLiteral("22 Accordion"),
        QStringLiteral("23 Harmonica"),
        QStringLiteral("24 Tango Accordion"),
        QStringLiteral("25 Nylon Guitar"),
        QStringLiteral("26 Steel Guitar"),
        QStringLiteral("27 Jazz Guitar"),
        QStringLiteral("28 Clean Guitar"),
        QStringLiteral("29 Muted Guitar"),
        QStringLiteral("30 Overdriven Guitar"),
        QStringLiteral("31 Distorted Guitar"),
        QStringLiteral("32 Guitar Harmonics"),
        QStringLiteral("33 Acoustic Bass"),
        QStringLiteral("34 Finger Bass"),
        QStringLiteral("35 Picked Bass"),
        QStringLiteral("36 Fretless Bass"),
        QStringLiteral("37 Slap Bass 1"),
        QStringLiteral("38 Slap Bass 2"),
        QStringLiteral("39 Synth Bass 1"),
        QStringLiteral("40 Synth Bass 2"),
        QStringLiteral("41 Violin"),
        QStringLiteral("42 Viola"),
        QStringLiteral("43 Cello"),
        QStringLiteral("44 ContraBass"),
        QStringLiteral("45 Tremolo Strings"),
        QStringLiteral("46 Pizzicato Strings"),
        QStringLiteral("47 Orchestral Harp"),
        QStringLiteral("48 Timpani"),
        QStringLiteral("49 Strings 1"),
        QStringLiteral("50 Strings 2"),
        QStringLiteral("51 Synth Strings 1"),
        QStringLiteral("52 Synth Strings 2"),
        QStringLiteral("53 Choir Aahs"),
        QStringLiteral("54 Choir Oohs"),
        QStringLiteral("55 Synth Voice"),
        QStringLiteral("56 Orchestra Hit"),
        QStringLiteral("57 Trumpet"),
        QStringLiteral("58 Trombone"),
        QStringLiteral("59 Tuba"),
        QStringLiteral("60 Muted Trumpet"),
        QStringLiteral("61 French Horn"),
        QStringLiteral("62 Brass Section"),
        QStringLiteral("63 Synth Brass 1"),
        QStringLiteral("64 Synth Brass 2"),
        QStringLiteral("65 Soprano Saxophon"),
        QStringLiteral("66 Alto Saxophon"),
        QStringLiteral("67 Tenor Saxophon"),
        QStringLiteral("68 Bariton Saxophon"),
        QStringLiteral("69 Oboe"),
        QStringLiteral("70 English Horn"),
        QStringLiteral("71 Bassoon"),
        QStringLiteral("72 Clarinet"),
        QStringLiteral("73 Piccolo"),
        QStringLiteral("74 Flute"),
        QStringLiteral("75 Recorder"),
        QStringLiteral("76 Pan Flute"),
        QStringLiteral("77 Bottle"),
        QStringLiteral("78 Shakchi"),
        QStringLiteral("79 Whistle"),
        QStringLiteral("80 Ocarina"),
        QStringLiteral("81 Square Lead"),
        QStringLiteral("82 Saw Lead"),
        QStringLiteral("83 Caliope Lead"),
        QStringLiteral("84 Chiff Lead"),
        QStringLiteral("85 Charang Lead"),
        QStringLiteral("86 Voice Lead"),
        QStringLiteral("87 Fifth Lead"),
        QStringLiteral("88 Bass & Lead"),
        QStringLiteral("89 New Age Pad"),
        QStringLiteral("90 Warm Pad"),
        QStringLiteral("91 Polysynth Pad"),
        QStringLiteral("92 Choir Pad"),
        QStringLiteral("93 Bowed Pad"),
        QStringLiteral("94 Metal Pad"),
        QStringLiteral("95 Halo Pad"),
        QStringLiteral("96 Sweep Pad"),
        QStringLiteral("97 Rain"),
        QStringLiteral("98 Soundtrack"),
        QStringLiteral("99 Crystal"),
        QStringLiteral("100 Atmosphere"),
        QStringLiteral("101 Bright"),
        QStringLiteral("102 Goblins"),
        QStringLiteral("103 Echoes"),
        QStringLiteral("104 Science Fiction"),
        QStringLiteral("105 Sitar"),
        QStringLiteral("106 Banjo"),
        QStringLiteral("107 Shamisen"),
        QStringLiteral("108 Koto"),
        QStringLiteral("109 Kalimba"),
        QStringLiteral("110 Bagpipe"),
        QStringLiteral("111 Fiddle"),
        QStringLiteral("112 Shanai"),
        QStringLiteral("113 Tinkle Bell"),
        QStringLiteral("114 Agogo"),
        QStringLiteral("115 Steel Drum"),
        QStringLiteral("116 Wood Block"),
        QStringLiteral("117 Taiko Drum"),
        QStringLiteral("118 Melodic Tom"),
        QStringLiteral("119 Synth Drum"),
        QStringLiteral("120 Reverse Cymbal"),
        QStringLiteral("121 Fret Noise"),
        QStringLiteral("122 Breath Noise"),
        QStringLiteral("123 Seashore"),
        QStringLiteral("124 Tweet"),
        QStringLiteral("125 Telephone"),
        QStringLiteral("126 Helicopter"),
        QStringLiteral("127 Applause"),
        QStringLiteral("128 Gunshot"),
    };
    return names;
}

const QStringList& instruments::drumKitNames()
{
    // An immediately called lambda builds the list once: plain numbers first, then the named kits
    // written over their slots.
    static const QStringList names = [] {
        QStringList list;
        // Items 0..126 hold "1".."127"; each item index is one below the number it shows.
        for (int n = 1; n <= 127; ++n)
            list << QString::number(n);
        const std::pair<int, const char*> named[] = {
            {1, "1 Standart Kit 1"}, {2, "2 Standart KIt 2"}, {9, "9 Room Kit"},
            {17, "17 Rock Kit"},     {25, "25 Electro Kit"},  {26, "26 Analog Kit"},
            {33, "33 Jazz Kit"},     {41, "41 Brush Kit"},    {49, "49 Classic Kit"},
        };
        // Each named kit replaces the slot one below its number. For example, {9, "9 Room Kit"}
        // lands at index 8, so the plain "9" is gone.
        for (auto [n, text] : named)
            list[n - 1] = QString::fromLatin1(text);
        return list;
    }();
    return names;
}

// entries is replaced only when the file opens; on failure it keeps whatever the caller passed in.
bool instruments::readListFile(const QString& path, QStringList& entries)
{
    QFile file(path);
    // A missing or unreadable file returns false before entries is touched.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A list has at most 128 short lines; anything far larger is not a list file.
    const QByteArray bytes = file.read(1 << 20);
    QString text = QString::fromUtf8(bytes);
    // Windows line endings become single newlines before the split, so "A\r\nB\r\n" leaves no
    // stray carriage returns in the entries.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The split keeps empty parts, so a blank line in the middle still takes its program's slot
    // and the numbering stays aligned.
    entries = text.split(QLatin1Char('\n'));
    // A final newline leaves one empty trailing part; dropping it makes "A\nB\n" give two entries,
    // not three. An empty file gives an empty list and still returns true.
    if (!entries.isEmpty() && entries.constLast().isEmpty())
        entries.removeLast();
    return true;
}

// Returns the first candidate folder that holds the program list file; the drum list file is not
// looked for.
QString instruments::programDirectory()
{
    const QString beside = QCoreApplication::applicationDirPath();
    // A copy beside the executable wins, as in a build tree or an unpacked folder.
    if (QFileInfo::exists(QDir(beside).filePath(QLatin1String(ProgramListFile))))
        return beside;
    // Installed: the program's executables are in bin/ and lib/lumisona/.
    for (const QString& up : {QStringLiteral("../share/lumisona"), QStringLiteral("../../share/lumisona")}) {
        // Resolved against the executable's folder: prefix/bin gives prefix/share/lumisona, and
        // prefix/lib/lumisona needs the second candidate, one level further up, to reach the same
        // folder.
        const QString installed = QDir(beside).absoluteFilePath(up);
        if (QFileInfo::exists(QDir(installed).filePath(QLatin1String(ProgramListFile))))
            return installed;
    }
    // When no candidate holds the list, the executable's folder is still returned, so callers
    // always get a folder and the later read simply fails there.
    return beside;
}

} // namespace lumisona::midi
