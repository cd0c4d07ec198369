/*
 * Tests how SettingsValues are written to a registry-style text file and read back, and how
 * loading copes with missing, wrongly kinded and damaged values. The helpers build a value set
 * with every field away from its default, an in-memory store filled by saveSettingsValues, and a
 * store parsed from value lines that regText wraps in the file header. Loading reads values in a
 * fixed order that is not the writing order, and stops at the first value of the wrong kind, so
 * later fields keep their defaults. MidiDev and MidiInDev of another kind are the exceptions: they
 * are passed over. Saving with saveOnExit false writes only Savep. A file that failed to load is
 * copied to corruptCopyPath before it is replaced.
 */
#include "core/SettingsValues.h"

#include "SettingsFiles.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace lumisona::core {

namespace {

// Every value away from its default, so a value read into or written from the wrong
// place shows up.
SettingsValues changedValues()
{
    SettingsValues v;
    v.background = 0x00804020;
    v.presentationMode = true;
    v.presentationScroll = true;
    v.presentationZoom = 4;
    v.rainbowMode = 2;
    v.positionLabelLifetime = 11;
    v.programInstruments = false;
    v.centreLine = true;
    v.pasteOver = false;
    v.midiEcho = true;
    v.useMidiChannelInfo = true;
    v.autoStop = true;
    v.fillShapes = true;
    // Device choices are one byte per slot; the 2 in the last input slot checks that a byte other
    // than 0 or 1 comes back unchanged.
    v.outputDevices = {0, 1, 0, 1, 0, 0, 0, 1};
    v.inputDevices = {1, 0, 0, 0, 0, 0, 0, 2};
    // Thirteen bytes, matching the thirteen written as the Movepos hex value in the expected file
    // below.
    v.movePosition = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    v.ignoreChannels11To16 = true;
    v.allowSaturationZero = false;
    v.showColumnPosition = true;
    v.magnifierGrid = true;
    v.useBackground = false;
    v.scrollWhenDrawingOutside = false;
    v.soundWhileDrawing = false;
    v.soundWhileDrawingInMagnifier = true;
    v.soundWhileSelecting = true;
    v.showNote = false;
    v.channel10Drum = false;
    v.channel16Drum = true;
    v.continuousLine = true;
    v.clearPreviousScreen = true;
    v.whereToPaste = 0;
    v.polyphonyPosition = 65;
    v.antiColourChannel = 3;
    v.midiFolder = QStringLiteral("/home/ana/midi");
    v.pictureFolder = QStringLiteral("/home/ana/dibujos");
    v.templateFolder = QStringLiteral("/usr/share/lumisona");
    v.canvasZoom = 4;
    v.synthGain = 85;
    v.soundFont = QStringLiteral("/home/ana/.local/share/soundfonts/Piano de cola.sf3");
    // The output names are written joined into one text value (MidiDevNames in the expected file),
    // so the empty third name checks that the names after it keep their slots.
    v.outputDeviceIds = {QStringLiteral("Sintetizador interno (General MIDI)"),
                         QStringLiteral("JACK: a2j:Teclado [20] (capture): Teclado MIDI 1"),
                         {},
                         QStringLiteral("ALSA: Midi Through:Midi Through Port-0 14:0")};
    // Only the last input name is set, so the round trip must keep the name in slot 7 rather than
    // moving it forward.
    v.inputDeviceIds[7] = QStringLiteral("Puerto de Lumisona");
    v.tool = 9;
    v.toolsShown = 1;
    // A negative position goes out as a 32-bit dword and must come back negative.
    v.toolsLeft = -400;
    v.toolsTop = 620;
    v.windowLeft = -1200; // on a screen left of the first
    v.windowTop = 40;
    v.windowWidth = 1100;
    v.windowHeight = 700;
    v.windowMaximized = true;
    // The four recent files are written as file1 to file4.
    v.recentFiles = {QStringLiteral("/a/uno.bmp"), QStringLiteral("/a/dos.mid"), QStringLiteral("/a/tres.bmp"),
                     QStringLiteral("/a/cuatro.mid")};
    return v;
}

// Fills a store in memory only, with no file, so a test can replace single values before calling
// loadSettingsValues.
SettingsStore storeWith(const SettingsValues& values)
{
    SettingsStore store;
    saveSettingsValues(values, store);
    return store;
}

// EXPECT rather than ASSERT, because gtest allows ASSERT only in functions returning void.
SettingsStore storeFromText(const QByteArray& valueLines)
{
    SettingsStore store;
    EXPECT_TRUE(store.parse(regText(valueLines)).ok());
    return store;
}

} // namespace

// files.path() names a file not yet written. Loading then reports FirstRun, which counts as ok,
// and leaves every field equal to a default-constructed SettingsValues.
TEST(SettingsValues, FirstRunStartsFromTheDesignDefaults)
{
    SettingsFiles files;
    SettingsValues values;

    const SettingsLoadResult loaded = loadSettingsFile(files.path(), values);

    EXPECT_EQ(loaded.status, SettingsLoadStatus::FirstRun);
    EXPECT_TRUE(loaded.ok());
    // The checks after this pin the defaults themselves, not only their equality with
    // SettingsValues{}.
    EXPECT_EQ(values, SettingsValues{});
    EXPECT_EQ(values.background, 0u) << "black";
    EXPECT_EQ(values.presentationZoom, 2);
    EXPECT_EQ(values.outputDevices, (std::array<std::uint8_t, 8>{1, 0, 0, 0, 0, 0, 0, 0})) << "only output device 0";
    EXPECT_EQ(values.inputDevices, (std::array<std::uint8_t, 8>{})) << "no input device";
    EXPECT_EQ(values.recentFiles, (std::array<QString, 4>{}));
}

TEST(SettingsValues, WritesEveryValueInItsOrderKindAndLength)
{
    // given
    SettingsFiles files;
    SettingsValues values;
    values.background = 0x00804020;
    values.presentationZoom = 7;
    // -2 shows the sign reaching all 32 bits: it is written as dword:fffffffe.
    values.polyphonyPosition = -2;
    // Only the last of the thirteen Movepos bytes is set, so the expected hex must end in ff.
    values.movePosition[12] = 0xff;
    // The quotes must be escaped with a backslash in the written text, and the accented letter
    // kept as it is.
    values.recentFiles[0] = QStringLiteral("/home/ana/canción \"1\".bmp");

    // when
    const SettingsStoreResult saved = saveSettingsFile(files.path(), values);

    // then
    ASSERT_TRUE(saved.ok()) << qPrintable(saved.reason);
    // The expected file lists every value in writing order. Background 0x00804020 appears as its
    // four bytes lowest first (hex:20,40,80,00), ZoomFactor 7 as 00000007, and the untouched
    // fields as their defaults, for example SynthGain 0x3c, which is 60.
    EXPECT_EQ(files.read(), QByteArray(R"reg(Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\SOFTWARE\Korvel Inc.\Lumisona\2.0.0.0]
"Savep"=dword:00000001
"Background"=hex:20,40,80,00
"PresentationMode"=dword:00000000
"PresentationScroll"=dword:00000000
"ZoomFactor"=dword:00000007
"Rainbowmode"=dword:00000001
"poslive"=dword:00000001
"sendinst"=dword:00000001
"vline"=dword:00000000
"Overpaste"=dword:00000001
"MidiEcho"=dword:00000000
"UseMidiinfo"=dword:00000000
"Inteli Stop"=dword:00000000
"fill"=dword:00000000
"Movepos"=hex:00,00,00,00,00,00,00,00,00,00,00,00,ff
"movescreen"=dword:00000000
"playcolumn"=dword:00000001
"selection"=dword:00000000
"zoom"=dword:00000000
"unused"=dword:00000001
"pndrawing"=dword:00000001
"pndrawing on zoom"=dword:00000001
"pnselecting"=dword:00000000
"pnusing zoom"=dword:00000000
"Showposnum"=dword:00000001
"channel10drum"=dword:00000001
"channel16drum"=dword:00000000
"Continousline"=dword:00000000
"Allowsatcero"=dword:00000001
"Borrarp"=dword:00000000
"wheretopaste"=dword:00000001
"Polifon"=dword:fffffffe
"Anticolor-ch"=dword:00000010
"MidiDev"=hex:01,00,00,00,00,00,00,00
"MidiInDev"=hex:00,00,00,00,00,00,00,00
"mididir"=""
"picdir"=""
"templdir"=""
"file1"="/home/ana/canción \"1\".bmp"
"file2"=""
"file3"=""
"file4"=""
"CanvasZoom"=dword:00000001
"SynthGain"=dword:0000003c
"WindowLeft"=dword:00000000
"WindowTop"=dword:00000000
"WindowWidth"=dword:00000000
"WindowHeight"=dword:00000000
"WindowMaximized"=dword:00000000
"SoundFont"=""
"MidiDevNames"="							"
"MidiInDevNames"="							"
"Tool"=dword:ffffffff
"ToolsShown"=dword:ffffffff
"ToolsLeft"=dword:00000000
"ToolsTop"=dword:00000000
"BeatGrid"=dword:00000001
"BeatsPerBar"=dword:00000004
"TimeZoom"=dword:00000000
"SnapToBeat"=dword:00000000
)reg"));
}

// A round trip of the fully changed values must compare equal field by field.
TEST(SettingsValues, EveryValueComesBackFromTheFile)
{
    SettingsFiles files;
    const SettingsValues written = changedValues();
    ASSERT_TRUE(saveSettingsFile(files.path(), written).ok());

    SettingsValues read;
    const SettingsLoadResult loaded = loadSettingsFile(files.path(), read);

    EXPECT_EQ(loaded.status, SettingsLoadStatus::Loaded) << qPrintable(loaded.reason);
    EXPECT_EQ(read, written);
}

// The names are matched without regard to case. The mIdIdEv bytes select only device 2 and replace
// the default choice of device 0 completely.
TEST(SettingsValues, NamesAreReadWhateverTheirCapitals)
{
    const SettingsStore store = storeFromText("\"SHOWPOSNUM\"=dword:00000000\n\"TemplDir\"=\"/t\"\n"
                                              "\"mIdIdEv\"=hex:00,00,01,00,00,00,00,00\n");
    SettingsValues values;

    ASSERT_TRUE(loadSettingsValues(store, values).ok());

    EXPECT_FALSE(values.showNote);
    EXPECT_EQ(values.templateFolder, QStringLiteral("/t"));
    EXPECT_EQ(values.outputDevices, (std::array<std::uint8_t, 8>{0, 0, 1, 0, 0, 0, 0, 0}));
}

TEST(SettingsValues, UncheckedBoxWritesOnlySavepAndKeepsTheEarlierValues)
{
    SettingsFiles files;
    SettingsValues values;
    // With the box unchecked, the save writes only Savep=0: the file then holds nothing else, as
    // the next check shows.
    values.saveOnExit = false;
    values.centreLine = true;
    ASSERT_TRUE(saveSettingsFile(files.path(), values).ok());
    EXPECT_EQ(files.read(), regText("\"Savep\"=dword:00000000\n"));

    // Saves everything first, so the unchecked save after it has a full file to leave alone.
    const SettingsValues earlier = changedValues();
    ASSERT_TRUE(saveSettingsFile(files.path(), earlier).ok());
    ASSERT_TRUE(saveSettingsFile(files.path(), values).ok());

    SettingsValues next;
    ASSERT_TRUE(loadSettingsFile(files.path(), next).ok());
    // A stored Savep of 0 reads back as saveOnExit true. That is why next equals earlier, whose
    // box is checked.
    EXPECT_EQ(next, earlier) << "the earlier run's values, and the box checked again";
    // Loading the raw store shows that the file itself still holds Savep 0; only the reading
    // turned it back into a checked box.
    SettingsStore store(files.path());
    ASSERT_TRUE(store.load().ok());
    EXPECT_EQ(store.find(QStringLiteral("Savep"))->dword, 0u) << "only Savep was written";
}

TEST(SettingsValues, SavepStoredFalseChecksTheBoxAgainAndEverythingIsWrittenAtTheEnd)
{
    SettingsFiles files;
    SettingsValues firstRun = changedValues();
    ASSERT_TRUE(saveSettingsFile(files.path(), firstRun).ok());
    // The first run ends with the box unchecked, so only Savep=0 replaces the full set already in
    // the file.
    firstRun.saveOnExit = false;
    ASSERT_TRUE(saveSettingsFile(files.path(), firstRun).ok());

    SettingsValues secondRun;
    ASSERT_TRUE(loadSettingsFile(files.path(), secondRun).ok());
    // The box reads back checked, so the second run's save writes every value, including the new
    // picture folder.
    EXPECT_TRUE(secondRun.saveOnExit);
    secondRun.pictureFolder = QStringLiteral("/nuevo");
    ASSERT_TRUE(saveSettingsFile(files.path(), secondRun).ok());

    SettingsValues thirdRun;
    ASSERT_TRUE(loadSettingsFile(files.path(), thirdRun).ok());
    EXPECT_EQ(thirdRun, secondRun);
}

TEST(SettingsValues, ZoomFactorIsKeptInOneByteWhateverItsValue)
{
    struct Case {
        QByteArray stored;
        std::uint8_t read;
        QByteArray written;
    };
    // Only the low byte of the dword is kept. 0x00000107 reads as 7, and 0xffffffff reads as 255
    // and is written back as 0x000000ff.
    const Case cases[] = {
        {"00000007", 7, "00000007"},
        {"00000002", 2, "00000002"},
        {"00000107", 7, "00000007"},
        {"ffffffff", 255, "000000ff"},
    };
    for (const Case& c : cases) {
        SettingsValues values;
        ASSERT_TRUE(loadSettingsValues(storeFromText("\"ZoomFactor\"=dword:" + c.stored + "\n"), values).ok());
        EXPECT_EQ(values.presentationZoom, c.read) << c.stored.constData();
        // The expected text is parsed as hexadecimal to compare with the stored dword.
        EXPECT_EQ(storeWith(values).find(QStringLiteral("ZoomFactor"))->dword, c.written.toUInt(nullptr, 16));
    }
}

TEST(SettingsValues, PolyphonyIsASixteenBitPositionSignExtended)
{
    struct Case {
        std::uint32_t stored;
        std::int16_t read;
        std::uint32_t written;
    };
    // The dword is taken as a signed 32-bit number and clamped into the int16 range: 70000 becomes
    // 32767, and 0x80000000 becomes -32768. Writing sign-extends to 32 bits, so -32768 is stored
    // as 0xffff8000.
    const Case cases[] = {
        {32, 32, 32},
        {0xfffffffe, -2, 0xfffffffe},
        {70000, 32767, 32767},
        {0x80000000, -32768, 0xffff8000},
    };
    for (const Case& c : cases) {
        SettingsStore store;
        store.setDword(QStringLiteral("Polifon"), c.stored);
        SettingsValues values;
        ASSERT_TRUE(loadSettingsValues(store, values).ok());
        EXPECT_EQ(values.polyphonyPosition, c.read) << c.stored;
        EXPECT_EQ(storeWith(values).find(QStringLiteral("Polifon"))->dword, c.written) << c.stored;
    }
}

TEST(SettingsValues, ToggledStateFromFillAndContinuousLine)
{
    SettingsValues values;
    // fill is 5: any nonzero dword counts as true.
    ASSERT_TRUE(
        loadSettingsValues(storeFromText("\"fill\"=dword:00000005\n\"Continousline\"=dword:00000001\n"), values).ok());
    EXPECT_TRUE(values.fillShapes);
    EXPECT_TRUE(values.continuousLine);
}

TEST(SettingsValues, AValueOfTheWrongKindStopsTheLoadingThere)
{
    struct Case {
        const char* what;
        const char* failed;
        std::function<void(SettingsStore&)> damage;
        bool backgroundRead; // "Background" comes second in the reading order
    };
    // Savep is read first and Background second, so damage to either of them leaves background at
    // its default of 0.
    const Case cases[] = {
        {"a boolean stored as text", "vline", [](SettingsStore& s) { s.setString(QStringLiteral("vline"), "1"); },
         true},
        {"Savep stored as bytes", "Savep", [](SettingsStore& s) { s.setBinary(QStringLiteral("Savep"), "\x01"); },
         false},
        {"bytes of the wrong length", "Background",
         [](SettingsStore& s) { s.setBinary(QStringLiteral("Background"), "\x01\x02\x03"); }, false},
        {"a dword where bytes are read", "Movepos", [](SettingsStore& s) { s.setDword(QStringLiteral("Movepos"), 1); },
         true},
        {"an integer stored as text", "Anticolor-ch",
         [](SettingsStore& s) { s.setString(QStringLiteral("anticolor-CH"), "3"); }, true},
        {"a text stored as a dword", "file2", [](SettingsStore& s) { s.setDword(QStringLiteral("file2"), 0); }, true},
    };
    for (const Case& c : cases) {
        const SettingsValues stored = changedValues();
        // A store written from the changed values, with exactly one value then replaced by the
        // damage.
        SettingsStore store = storeWith(stored);
        c.damage(store);
        // Fresh defaults, so any field the loading never reached keeps its default and can be told
        // apart from a stored value.
        SettingsValues values;

        const SettingsLoadResult loaded = loadSettingsValues(store, values);

        EXPECT_EQ(loaded.status, SettingsLoadStatus::WrongKind) << c.what;
        EXPECT_EQ(loaded.failedValue, QString::fromUtf8(c.failed)) << c.what;
        // The reason text must name the failed value so the user can find it.
        EXPECT_TRUE(loaded.reason.contains(QString::fromUtf8(c.failed))) << c.what;
        EXPECT_EQ(values.background, c.backgroundRead ? stored.background : 0u) << c.what;
        EXPECT_EQ(values.recentFiles[3], QString()) << c.what << ": file4 comes last and is never reached";
    }
}

// "MidiDev" of another kind than bytes has a rule of its own: no output device, and the
// loading goes on. Bytes of another length are a failure like any other.
TEST(SettingsValues, MidiDevOfAnotherKindChoosesNoDeviceAndTheLoadingGoesOn)
{
    struct Case {
        const char* what;
        std::function<void(SettingsStore&)> store;
        bool loadingGoesOn;
    };
    // A dword or a text is passed over, but a single byte is bytes of the wrong length, and that
    // stops the loading.
    const Case cases[] = {
        {"a dword", [](SettingsStore& s) { s.setDword(QStringLiteral("MidiDev"), 1); }, true},
        {"a text", [](SettingsStore& s) { s.setString(QStringLiteral("MidiDev"), "1"); }, true},
        {"one byte", [](SettingsStore& s) { s.setBinary(QStringLiteral("MidiDev"), "\x01"); }, false},
    };
    for (const Case& c : cases) {
        const SettingsValues stored = changedValues();
        SettingsStore store = storeWith(stored);
        c.store(store);
        SettingsValues values;

        const SettingsLoadResult loaded = loadSettingsValues(store, values);

        // In all three cases no output device is left selected, even where the loading stops at
        // MidiDev.
        EXPECT_EQ(values.outputDevices, (std::array<std::uint8_t, 8>{})) << c.what;
        // fill comes before MidiDev in the reading order.
        EXPECT_TRUE(values.fillShapes) << c.what << ": read before";
        if (c.loadingGoesOn) {
            EXPECT_EQ(loaded.status, SettingsLoadStatus::Loaded) << c.what << ": " << qPrintable(loaded.reason);
            EXPECT_EQ(values.movePosition, stored.movePosition) << c.what << ": read after";
            EXPECT_EQ(values.recentFiles, stored.recentFiles) << c.what << ": read to the end";
        } else {
            EXPECT_EQ(loaded.failedValue, QStringLiteral("MidiDev")) << c.what;
            // Movepos comes after MidiDev in the reading order, although the file writes it
            // earlier, so here it keeps its all-zero default.
            EXPECT_EQ(values.movePosition, (std::array<std::uint8_t, 13>{})) << c.what << ": not reached";
        }
    }
}

TEST(SettingsValues, OurOwnNumbersAreKeptWithinTheirRanges)
{
    struct Case {
        const char* line;
        // A pointer to member lets one table check different fields.
        std::int32_t SettingsValues::*field;
        int expected;
    } cases[] = {
        {"\"CanvasZoom\"=dword:00000000", &SettingsValues::canvasZoom, 1},
        {"\"CanvasZoom\"=dword:00000003", &SettingsValues::canvasZoom, 3},
        {"\"CanvasZoom\"=dword:00000063", &SettingsValues::canvasZoom, 8},
        {"\"SynthGain\"=dword:00000000", &SettingsValues::synthGain, 0},
        {"\"SynthGain\"=dword:00000050", &SettingsValues::synthGain, 80},
        {"\"SynthGain\"=dword:ffffffff", &SettingsValues::synthGain, 100},
        {"\"WindowWidth\"=dword:ffffffff", &SettingsValues::windowWidth, 0},
        {"\"WindowHeight\"=dword:7fffffff", &SettingsValues::windowHeight, 100000},
        {"\"WindowLeft\"=dword:fffffc00", &SettingsValues::windowLeft, -1024},
    };
    for (const Case& c : cases) {
        SettingsValues values;
        ASSERT_TRUE(loadSettingsValues(storeFromText(QByteArray(c.line) + "\n"), values).ok()) << c.line;
        EXPECT_EQ(values.*c.field, c.expected) << c.line;
    }
}

TEST(SettingsValues, TheOldTemplatesDriveMeansTheInstalledTemplates)
{
    struct Case {
        const char* line;
        const char* expected;
    } cases[] = {
        {"\"templdir\"=\"D:\\\\\"", ""},
        {"\"templdir\"=\"E:\\\\\"", "E:\\"},
        {"\"templdir\"=\"/home/ana/\"", "/home/ana/"},
    };
    for (const Case& c : cases) {
        SettingsValues values;
        // Preset so the result shows the load replaced it, even when the new value is empty.
        values.templateFolder = QStringLiteral("/before/");
        ASSERT_TRUE(loadSettingsValues(storeFromText(QByteArray(c.line) + "\n"), values).ok()) << c.line;
        EXPECT_EQ(values.templateFolder, QString::fromUtf8(c.expected)) << c.line;
    }
}

TEST(SettingsValues, MidiDevMissingUsesTheFirstOutputDevice)
{
    SettingsValues values;
    // All zero beforehand, so the result shows that a missing MidiDev sets device 0 rather than
    // leaving the field as it was.
    values.outputDevices.fill(0);

    ASSERT_TRUE(loadSettingsValues(storeFromText("\"vline\"=dword:00000001\n"), values).ok());

    EXPECT_EQ(values.outputDevices, (std::array<std::uint8_t, 8>{1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(SettingsValues, MidiInDevOfAnotherKindIsPassedOver)
{
    const SettingsValues stored = changedValues();
    SettingsStore store = storeWith(stored);
    // A dword where bytes are expected: the input choice is cleared, the loading goes on, and
    // everything else equals what was stored.
    store.setDword(QStringLiteral("MidiInDev"), 0xff);
    SettingsValues values;

    const SettingsLoadResult loaded = loadSettingsValues(store, values);

    EXPECT_EQ(loaded.status, SettingsLoadStatus::Loaded) << qPrintable(loaded.reason);
    EXPECT_EQ(values.inputDevices, (std::array<std::uint8_t, 8>{}));
    SettingsValues expected = stored;
    expected.inputDevices = {};
    EXPECT_EQ(values, expected);
}

TEST(SettingsValues, AllowsatceroIsReadAfterPlaycolumnAndWins)
{
    struct Case {
        const char* lines;
        bool allowSaturationZero;
    };
    // Both values set allowSaturationZero, and Allowsatcero is read later, so it wins whatever
    // order the file lists them in. With neither present the default is true.
    const Case cases[] = {
        {"", true},
        {"\"playcolumn\"=dword:00000000\n", false},
        {"\"Allowsatcero\"=dword:00000000\n", false},
        {"\"playcolumn\"=dword:00000001\n\"Allowsatcero\"=dword:00000000\n", false},
        {"\"Allowsatcero\"=dword:00000001\n\"playcolumn\"=dword:00000000\n", true},
    };
    for (const Case& c : cases) {
        SettingsValues values;
        ASSERT_TRUE(loadSettingsValues(storeFromText(c.lines), values).ok());
        EXPECT_EQ(values.allowSaturationZero, c.allowSaturationZero) << c.lines;
    }
}

TEST(SettingsValues, ADamagedLastLineLosesOnlyItsOwnValue)
{
    // given: good values, then a damaged "file4", the last value read
    SettingsFiles files;
    const QByteArray damaged = regText("\"Savep\"=dword:00000001\n\"poslive\"=dword:00000005\n"
                                       "\"picdir\"=\"/mis/dibujos\"\n\"file1\"=\"/a/uno.bmp\"\n\"file4\"=hex:4\n");
    files.write(damaged);
    SettingsValues values;

    // when: the program starts and ends
    const SettingsLoadResult loaded = loadSettingsFile(files.path(), values);
    // Saving after the failed load first copies the damaged file aside, then writes the values
    // read before the damage.
    const SettingsStoreResult saved = saveSettingsFile(files.path(), values);

    // then: everything before the damage is read and written back; the damaged file is kept
    EXPECT_EQ(loaded.status, SettingsLoadStatus::WrongKind);
    EXPECT_EQ(loaded.failedValue, QStringLiteral("file4"));
    EXPECT_TRUE(loaded.reason.contains(QStringLiteral("línea 8"))) << qPrintable(loaded.reason);
    EXPECT_EQ(values.positionLabelLifetime, 5);
    EXPECT_EQ(values.pictureFolder, QStringLiteral("/mis/dibujos"));
    EXPECT_EQ(values.recentFiles[0], QStringLiteral("/a/uno.bmp"));
    EXPECT_EQ(values.recentFiles[3], QString());
    ASSERT_TRUE(saved.ok()) << qPrintable(saved.reason);
    EXPECT_EQ(SettingsFiles::readFile(SettingsStore::corruptCopyPath(files.path())), damaged);
    SettingsValues next;
    // The rewritten file loads without error and gives back exactly the values saved.
    EXPECT_EQ(loadSettingsFile(files.path(), next).status, SettingsLoadStatus::Loaded);
    EXPECT_EQ(next, values);
}

TEST(SettingsValues, ADamagedLineStopsTheLoadingAtTheValueItNames)
{
    SettingsFiles files;
    // The sendinst line still names its value, but its dword cannot be read. The loading stops
    // there, so Borrarp after it keeps its default of false.
    files.write(regText("\"Savep\"=dword:00000001\n\"poslive\"=dword:00000005\n\"sendinst\"=dword:0\n"
                        "\"Borrarp\"=dword:00000001\n"));
    SettingsValues values;

    const SettingsLoadResult loaded = loadSettingsFile(files.path(), values);

    EXPECT_EQ(loaded.failedValue, QStringLiteral("sendinst"));
    EXPECT_EQ(values.positionLabelLifetime, 5) << "read before";
    EXPECT_TRUE(values.programInstruments) << "the damaged value keeps its default";
    EXPECT_FALSE(values.clearPreviousScreen) << "after it, nothing is read";
}

TEST(SettingsValues, ADamagedLineWithoutANameIsSkipped)
{
    SettingsFiles files;
    files.write(regText("\"poslive\"=dword:00000005\nesto no es un valor\n\"Borrarp\"=dword:00000001\n"));
    SettingsValues values;

    const SettingsLoadResult loaded = loadSettingsFile(files.path(), values);

    EXPECT_EQ(loaded.status, SettingsLoadStatus::StoreDamaged);
    EXPECT_FALSE(loaded.ok()) << "the user is still told";
    EXPECT_TRUE(loaded.reason.contains(QStringLiteral("línea 5"))) << qPrintable(loaded.reason);
    EXPECT_EQ(values.positionLabelLifetime, 5);
    EXPECT_TRUE(values.clearPreviousScreen);
}

TEST(SettingsValues, AFileWithAValueOfTheWrongKindIsKeptAsideBeforeItsValuesAreReplaced)
{
    SettingsFiles files;
    // vline as text is the wrong kind, so the loading stops at once and picdir is never read.
    const QByteArray stored = regText("\"vline\"=\"si\"\n\"picdir\"=\"/mis/dibujos\"\n");
    files.write(stored);
    SettingsValues values;
    ASSERT_EQ(loadSettingsFile(files.path(), values).status, SettingsLoadStatus::WrongKind);

    ASSERT_TRUE(saveSettingsFile(files.path(), values).ok());

    EXPECT_EQ(SettingsFiles::readFile(SettingsStore::corruptCopyPath(files.path())), stored);
    SettingsValues next;
    EXPECT_EQ(loadSettingsFile(files.path(), next).status, SettingsLoadStatus::Loaded) << "the wrong kind is gone";
    // The picture folder was never read, so the new file holds its empty default.
    EXPECT_EQ(next.pictureFolder, QString());
}

} // namespace lumisona::core
