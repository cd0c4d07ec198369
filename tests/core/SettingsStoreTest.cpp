/*
 * Tests SettingsStore end to end: the exact text save writes, loading back every kind of value,
 * case-blind names, tolerant parsing, and the line between a Corrupt file and a Damaged line. It
 * also covers failing reads and saves, moving bad files aside to numbered copies, and the default
 * path. Small helpers build one SettingsValue of each kind, and put sends it to the matching
 * setter. Each test uses a fresh SettingsFiles directory. AsOrdinaryUser and FileSizeLimit change
 * process-wide state for one scope and undo it in their destructors.
 */
#include "core/SettingsStore.h"

#include "SettingsFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>

namespace lumisona::core {

namespace {

// Each helper sets the name, the kind and that kind's field only. Every other field keeps
// SettingsValue's defaults, and a loaded value must have those same defaults for EXPECT_EQ to
// pass.
SettingsValue dword(const char* name, std::uint32_t value)
{
    SettingsValue v;
    v.name = QString::fromUtf8(name);
    v.kind = SettingsKind::Dword;
    v.dword = value;
    return v;
}

SettingsValue binary(const char* name, const QByteArray& bytes)
{
    SettingsValue v;
    v.name = QString::fromUtf8(name);
    v.kind = SettingsKind::Binary;
    v.bytes = bytes;
    return v;
}

SettingsValue text(const char* name, const QString& s)
{
    SettingsValue v;
    v.name = QString::fromUtf8(name);
    v.kind = SettingsKind::String;
    v.text = s;
    return v;
}

// Keeps the registry type number as written in hex(n), for example 2 for hex(2), together with the
// raw bytes. Values of this kind only come from loading a file.
SettingsValue other(const char* name, std::uint32_t type, const QByteArray& bytes)
{
    SettingsValue v;
    v.name = QString::fromUtf8(name);
    v.kind = SettingsKind::Other;
    v.otherType = type;
    v.bytes = bytes;
    return v;
}

// Other and Damaged have no setter, so a case of those kinds fails the test instead of being
// dropped silently. FAIL() returns from put only.
void put(SettingsStore& store, const SettingsValue& v)
{
    switch (v.kind) {
    case SettingsKind::Dword:
        store.setDword(v.name, v.dword);
        break;
    case SettingsKind::Binary:
        store.setBinary(v.name, v.bytes);
        break;
    case SettingsKind::String:
        store.setString(v.name, v.text);
        break;
    case SettingsKind::Other:
    case SettingsKind::Damaged:
        FAIL() << "the program never stores other kinds itself";
    }
}

// Root may write into any directory; for the length of a scope it acts as nobody instead,
// so a read-only directory stops it like it stops a user.
class AsOrdinaryUser {
public:
    // Switches only when the effective user was root at construction. The group goes first,
    // because once the effective user is no longer root the process may not change its group.
    AsOrdinaryUser() : m_wasRoot(geteuid() == 0)
    {
        if (m_wasRoot) {
            EXPECT_EQ(setegid(65534), 0);
            EXPECT_EQ(seteuid(65534), 0);
        }
    }
    // Undoes the switch in reverse order: becoming root again is what gives back the right to set
    // group 0.
    ~AsOrdinaryUser()
    {
        if (m_wasRoot) {
            EXPECT_EQ(seteuid(0), 0);
            EXPECT_EQ(setegid(0), 0);
        }
    }

private:
    bool m_wasRoot;
};

// A disk that fills up after a few bytes: writing more fails with EFBIG for everyone.
class FileSizeLimit {
public:
    // Lowers only the soft file-size limit and keeps the hard one. SIGXFSZ is ignored so that
    // going past the limit makes write fail with EFBIG; by default that signal would end the whole
    // test process.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_old;
        limited.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    // Puts back the old limit and signal handler, so the tests that follow can write freely.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace

// Readable failures: gtest finds this through the value's own namespace.
std::ostream& operator<<(std::ostream& os, const SettingsValue& v)
{
    // Prints every field, with the kind as a number and the bytes in hex, so a failed comparison
    // shows which field differs.
    return os << qPrintable(v.name) << " kind " << static_cast<int>(v.kind) << " dword " << v.dword << " bytes "
              << v.bytes.toHex().constData() << " text " << qPrintable(v.text) << " type " << v.otherType;
}

// The expected text has one line per value in the order set, and a blank line after the header
// only. A dword is eight lowercase hex digits, so 0xfffffffe becomes fffffffe. A binary value is
// comma-separated byte pairs, and an empty one is just "hex:". Non-ASCII text is written as UTF-8.
TEST(SettingsStore, WritesTheRegistryExportTextByteForByte)
{
    // given
    SettingsFiles files;
    SettingsStore store(files.path());
    store.setDword(QStringLiteral("Savep"), 1);
    store.setBinary(QStringLiteral("Background"), QByteArray("\x80\x40\x20\x00", 4));
    // Inside the file every backslash is doubled and every quote gets a backslash, as the quoted
    // value in the expected text shows.
    store.setString(QStringLiteral("templdir"), QStringLiteral("C:\\Música \"nueva\""));
    store.setBinary(QStringLiteral("MidiInDev"), {});
    store.setDword(QStringLiteral("Polifon"), 0xfffffffe);

    // when
    const SettingsStoreResult saved = store.save();

    // then
    ASSERT_TRUE(saved.ok()) << qPrintable(saved.reason);
    EXPECT_EQ(files.read(), QByteArray(R"reg(Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\SOFTWARE\Korvel Inc.\Lumisona\2.0.0.0]
"Savep"=dword:00000001
"Background"=hex:80,40,20,00
"templdir"="C:\\Música \"nueva\""
"MidiInDev"=hex:
"Polifon"=dword:fffffffe
)reg"));
}

// Each value is saved alone and then read by a separate store, so only the file carries it across.
// The longest binary and string sit exactly at their limits; one more is Damaged in a later test.
TEST(SettingsStore, EveryKindComesBackAsItWasSaved)
{
    QString allUnits;
    // UTF-16 units 1 to 0x2f include tab, line feed, carriage return and the quote. A raw control
    // character inside quotes loads as Damaged, so for this case to come back the store must write
    // these units in some other form.
    for (char16_t u = 1; u < 0x30; ++u)
        allUnits.append(QChar(u));
    const SettingsValue cases[] = {
        dword("zero", 0),
        dword("all bits", 0xffffffff),
        binary("no bytes", {}),
        binary("every byte", QByteArray("\x00\x01\x7f\x80\xfe\xff", 6)),
        binary("longest", QByteArray(SettingsStore::kMaxBinaryBytes, '\xab')),
        text("empty", {}),
        text("escapes", QStringLiteral("\\\\server\\\"quoted\"\\")),
        text("not ascii", QStringLiteral("Canción ñandú — 音楽")),
        text("line breaks and controls", allUnits),
        text("lone surrogate", QString(QChar(0xd800)) + QStringLiteral("x")),
        text("longest", QString(SettingsStore::kMaxStringChars, u'a')),
        text("name \"with\" \\ quotes", QStringLiteral("v")),
    };
    for (const SettingsValue& value : cases) {
        SettingsFiles files;
        SettingsStore store(files.path());
        put(store, value);
        ASSERT_TRUE(store.save().ok()) << value;

        SettingsStore reread(files.path());
        const SettingsStoreResult loaded = reread.load();

        ASSERT_TRUE(loaded.ok()) << qPrintable(loaded.reason) << " for " << value;
        ASSERT_EQ(reread.values().size(), 1);
        EXPECT_EQ(reread.values().front(), value);
    }
}

// A second set whose name differs only in case replaces the value but keeps the first spelling and
// position. "Ñandú" and "ñANDÚ" show that the matching goes beyond ASCII. find and contains match
// whole names, so a prefix such as "Showposnu" finds nothing.
TEST(SettingsStore, NamesMatchWithoutCaseAndKeepTheirFirstSpelling)
{
    SettingsFiles files;
    SettingsStore store(files.path());
    store.setDword(QStringLiteral("Showposnum"), 1);
    store.setDword(QStringLiteral("SHOWPOSNUM"), 0);
    store.setString(QStringLiteral("Ñandú"), QStringLiteral("a"));
    store.setString(QStringLiteral("ñANDÚ"), QStringLiteral("b"));
    ASSERT_TRUE(store.save().ok());

    SettingsStore reread(files.path());
    ASSERT_TRUE(reread.load().ok());

    ASSERT_EQ(reread.values().size(), 2);
    EXPECT_EQ(reread.values()[0], dword("Showposnum", 0));
    EXPECT_EQ(reread.values()[1], text("Ñandú", QStringLiteral("b")));
    ASSERT_NE(reread.find(QStringLiteral("showPOSnum")), nullptr);
    EXPECT_EQ(reread.find(QStringLiteral("showPOSnum"))->dword, 0u);
    EXPECT_FALSE(reread.contains(QStringLiteral("Showposnu")));
}

// parse reads bytes directly, with no file. Every case must give exactly one value. The input may
// have CRLF, a UTF-8 byte order mark, comment lines starting with ';', blank lines, spaces around
// '=', capital kind words and digits, and a key line in other capitals.
TEST(SettingsStore, ReadsWhatPeopleAndOtherToolsWrite)
{
    struct Case {
        const char* what;
        QByteArray file;
        SettingsValue expected;
    };
    // Worked decodings: a backslash at the end of a line, before LF or CRLF, continues a hex list.
    // hex(4) 01,02,03,04 is read little-endian as 0x04030201. hex(1) 41,00,f1,00,00,00 is UTF-16LE
    // 'A', 'ñ' plus one closing zero unit, which is dropped. A zero unit earlier, or a two-byte
    // hex(4), makes the value Other with its raw bytes. When the same name appears twice, the
    // later value wins and the first spelling stays.
    const Case cases[] = {
        {"CRLF line endings",
         "Windows Registry Editor Version 5.00\r\n\r\n"
         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvel Inc.\\Lumisona\\2.0.0.0]\r\n\"picdir\"=\"/a b\"\r\n",
         text("picdir", QStringLiteral("/a b"))},
        {"byte order mark", "\xEF\xBB\xBF" + regText("\"x\"=dword:0000000a\n"), dword("x", 10)},
        {"comments, blank lines, spaces and capitals", regText("; hecho a mano\n\n   \"x\" = DWORD:ABCDEF01  \n\n"),
         dword("x", 0xabcdef01)},
        {"key line in other capitals",
         "Windows Registry Editor Version 5.00\n\n"
         "[hkey_local_machine\\software\\korvel inc.\\lumisona\\2.0.0.0]\n\"x\"=dword:00000001\n",
         dword("x", 1)},
        {"hex continued on further lines", regText("\"Movepos\"=hex:00,01,02,\\\n  03,04,\\\r\n  05\n"),
         binary("Movepos", QByteArray("\x00\x01\x02\x03\x04\x05", 6))},
        {"binary as hex(3)", regText("\"b\"=hex(3):0a,0b\n"), binary("b", "\x0a\x0b")},
        {"dword as hex(4)", regText("\"d\"=hex(4):01,02,03,04\n"), dword("d", 0x04030201)},
        {"text as hex(1)", regText("\"s\"=hex(1):41,00,f1,00,00,00\n"), text("s", QStringLiteral("Añ"))},
        {"expandable text is another kind", regText("\"e\"=hex(2):25,00,00,00\n"),
         other("e", 2, QByteArray("\x25\x00\x00\x00", 4))},
        {"text with a zero inside is another kind", regText("\"s\"=hex(1):41,00,00,00,42,00\n"),
         other("s", 1, QByteArray("\x41\x00\x00\x00\x42\x00", 6))},
        {"odd-sized dword is another kind", regText("\"d\"=hex(4):01,02\n"), other("d", 4, "\x01\x02")},
        {"a later line wins", regText("\"x\"=dword:00000001\n\"X\"=dword:00000002\n"), dword("x", 2)},
    };
    for (const Case& c : cases) {
        SettingsStore store;
        const SettingsStoreResult parsed = store.parse(c.file);
        ASSERT_TRUE(parsed.ok()) << c.what << ": " << qPrintable(parsed.reason);
        ASSERT_EQ(store.values().size(), 1) << c.what;
        EXPECT_EQ(store.values().front(), c.expected) << c.what;
    }
}

// The hex(2) and hex(7) values load as Other, so a load and save with no changes must give back
// the same bytes.
TEST(SettingsStore, OtherKindsAreWrittenBackUnchanged)
{
    SettingsFiles files;
    const QByteArray original = regText("\"e\"=hex(2):25,00,00,00\n\"m\"=hex(7):61,00,00,00,00,00\n");
    files.write(original);
    SettingsStore store(files.path());
    ASSERT_TRUE(store.load().ok());

    ASSERT_TRUE(store.save().ok());

    EXPECT_EQ(files.read(), original);
}

// Each case must be Corrupt, with the path in the reason. The value "before" is set before load,
// and the store must then be empty, so a failed load clears the store rather than merging into it.
// Garbage after a good start still makes the whole file Corrupt.
TEST(SettingsStore, AFileThatIsNoSettingsFileIsCorruptAndNothingOfItIsKept)
{
    const QByteArray good = "\"Savep\"=dword:00000001\n";
    QByteArray garbage;
    // A fixed formula gives the same 512 bytes on every run, so a failure can be repeated.
    for (int i = 0; i < 512; ++i)
        garbage.append(static_cast<char>((i * 131 + 7) % 256));
    struct Case {
        const char* what;
        QByteArray file;
    };
    const Case cases[] = {
        {"empty file", ""},
        {"truncated in the header", "Windows Registry Ed"},
        {"binary garbage", garbage},
        {"garbage after a good start", regText(good) + garbage},
        {"UTF-16 text", QByteArray("\xFF\xFEW\0i\0n\0", 8)},
        {"wrong header", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvel Inc.\\Lumisona\\2.0.0.0]\n" + good},
        {"another key", regText(good + "[HKEY_CURRENT_USER\\Software\\Otro]\n" + good)},
        {"value before the key", "Windows Registry Editor Version 5.00\n\n" + good},
        {"file too big", regText(good) + QByteArray(SettingsStore::kMaxFileBytes, ';')},
    };
    for (const Case& c : cases) {
        SettingsFiles files;
        files.write(c.file);
        SettingsStore store(files.path());
        store.setDword(QStringLiteral("before"), 1);

        const SettingsStoreResult loaded = store.load();

        EXPECT_EQ(loaded.status, SettingsStoreStatus::Corrupt) << c.what;
        EXPECT_TRUE(loaded.reason.contains(files.path())) << c.what << ": " << qPrintable(loaded.reason);
        EXPECT_TRUE(store.values().isEmpty()) << c.what;
    }
}

// A damaged line costs only its own value: the lines around it are read, the damaged value
// is there as Damaged when its name can be read (the loading stops at it), and skipped
// when not. The reason names the line.
TEST(SettingsStore, ADamagedLineCostsOnlyItsOwnValue)
{
    // The damaged line lies between these two values and is the fifth line of the file: header,
    // blank line, key line, before, then the damaged line.
    const QByteArray before = "\"Savep\"=dword:00000001\n";
    const QByteArray after = "\"Borrarp\"=dword:00000001\n";
    struct Case {
        const char* what;
        QByteArray line;
        const char* damagedName; // empty: no name could be read
    };
    // A damaged value keeps the name read up to its closing quote. "\"picdir=\"a\"" closes the
    // name after "picdir=", and the missing '=' after it is the damage. An empty name, a name over
    // kMaxNameChars, or a line with no quote leaves nothing to name. A dword needs exactly eight
    // digits, so four or nine is damage.
    const Case cases[] = {
        {"truncated in a text", "\"picdir\"=\"/home/an\n", "picdir"},
        {"truncated in a dword", "\"poslive\"=dword:0000\n", "poslive"},
        {"invalid UTF-8", "\"picdir\"=\"\xC3\x28\"\n", "picdir"},
        {"overlong UTF-8", "\"picdir\"=\"\xC0\xAF\"\n", "picdir"},
        {"control character", "\"picdir\"=\"a\x01\"\n", "picdir"},
        {"bad hex digit", "\"Movepos\"=hex:00,0g\n", "Movepos"},
        {"one-digit byte", "\"Movepos\"=hex:00,1\n", "Movepos"},
        {"empty byte", "\"Movepos\"=hex:00,,01\n", "Movepos"},
        {"nine-digit dword", "\"x\"=dword:000000001\n", "x"},
        {"bad hex type", "\"x\"=hex(zz):00\n", "x"},
        {"unknown escape", "\"picdir\"=\"C:\\temp\"\n", "picdir"},
        {"text after the quotes", "\"picdir\"=\"a\" b\n", "picdir"},
        {"missing equals sign", "\"x\" dword:00000001\n", "x"},
        {"unknown kind", "\"x\"=qword:0000000000000001\n", "x"},
        {"deletion mark", "\"x\"=-\n", "x"},
        {"overlong text", "\"t\"=\"" + QByteArray(SettingsStore::kMaxStringChars + 1, 'a') + "\"\n", "t"},
        {"overlong bytes", "\"b\"=hex:" + QByteArray("00,").repeated(SettingsStore::kMaxBinaryBytes) + "00\n", "b"},
        {"unterminated name", "\"picdir=\"a\"\n", "picdir="},
        {"empty name", "\"\"=dword:00000001\n", ""},
        {"overlong name", "\"" + QByteArray(SettingsStore::kMaxNameChars + 1, 'n') + "\"=\"\"\n", ""},
        {"no quotes at all", "garbage\n", ""},
    };
    for (const Case& c : cases) {
        SettingsFiles files;
        files.write(regText(before + c.line + after));
        SettingsStore store(files.path());

        const SettingsStoreResult loaded = store.load();

        EXPECT_EQ(loaded.status, SettingsStoreStatus::Damaged) << c.what;
        EXPECT_TRUE(loaded.reason.contains(QStringLiteral("línea 5"))) << c.what << ": " << qPrintable(loaded.reason);
        EXPECT_TRUE(store.contains(QStringLiteral("Savep"))) << c.what;
        EXPECT_TRUE(store.contains(QStringLiteral("Borrarp"))) << c.what;
        const QString name = QString::fromUtf8(c.damagedName);
        // No readable name: only Savep and Borrarp remain, so nothing was added in place of the
        // bad line.
        if (name.isEmpty()) {
            EXPECT_EQ(store.values().size(), 2) << c.what;
        } else {
            ASSERT_TRUE(store.contains(name)) << c.what;
            EXPECT_EQ(store.find(name)->kind, SettingsKind::Damaged) << c.what;
            // A Damaged value carries its reason in the text field, starting with its line.
            EXPECT_TRUE(store.find(name)->text.startsWith(QStringLiteral("línea 5: "))) << c.what;
        }
    }
}

// The hex list ends in a continuation mark at the end of the file. The value still counts as
// Damaged under its name, and earlier values stay loaded.
TEST(SettingsStore, AValueRunningPastTheEndIsDamagedAtItsName)
{
    SettingsFiles files;
    files.write(regText("\"Savep\"=dword:00000001\n\"Movepos\"=hex:00,01,\\\n"));
    SettingsStore store(files.path());

    EXPECT_EQ(store.load().status, SettingsStoreStatus::Damaged);
    ASSERT_TRUE(store.contains(QStringLiteral("Movepos")));
    EXPECT_EQ(store.find(QStringLiteral("Movepos"))->kind, SettingsKind::Damaged);
    EXPECT_EQ(store.find(QStringLiteral("Savep"))->dword, 1u);
}

// The quoted text has no closing quote, yet the next line is still read on its own. Saving leaves
// out the Damaged value, and the bytes as loaded survive in the corrupt copy.
TEST(SettingsStore, ADamagedValueIsNeverWrittenBack)
{
    SettingsFiles files;
    const QByteArray damaged = regText("\"picdir\"=\"sin fin\n\"Otro\"=dword:00000002\n");
    files.write(damaged);
    SettingsStore store(files.path());
    ASSERT_EQ(store.load().status, SettingsStoreStatus::Damaged);

    ASSERT_TRUE(store.save().ok());

    EXPECT_EQ(files.read(), regText("\"Otro\"=dword:00000002\n"));
    EXPECT_EQ(SettingsFiles::readFile(SettingsStore::corruptCopyPath(files.path())), damaged);
}

// A directory at the file's path exists but cannot be read as a file, which gives ReadFailed
// instead of NotFound.
TEST(SettingsStore, MissingAndUnreadableFilesAreToldApart)
{
    SettingsFiles files;
    SettingsStore missing(files.path());
    EXPECT_EQ(missing.load().status, SettingsStoreStatus::NotFound);

    ASSERT_TRUE(QDir().mkpath(files.path()));
    SettingsStore directory(files.path());
    const SettingsStoreResult loaded = directory.load();
    EXPECT_EQ(loaded.status, SettingsStoreStatus::ReadFailed);
    EXPECT_TRUE(loaded.reason.contains(files.path())) << qPrintable(loaded.reason);
}

// Both a and b are missing, so save must create every level of the path.
TEST(SettingsStore, SaveCreatesTheMissingFolder)
{
    SettingsFiles files;
    SettingsStore store(files.dir() + QStringLiteral("/a/b/settings.reg"));
    store.setDword(QStringLiteral("Savep"), 0);

    ASSERT_TRUE(store.save().ok());

    EXPECT_EQ(SettingsFiles::readFile(store.path()), regText("\"Savep\"=dword:00000000\n"));
}

// Each case makes the save fail in a different way. The earlier file must stay byte for byte, and
// the listing includes hidden files so that a dot-named temporary file would also be caught.
TEST(SettingsStore, AFailedSaveLeavesThePreviousFileWhole)
{
    struct Case {
        const char* what;
        std::function<SettingsStoreResult(SettingsStore&, const QString& folder)> save;
    };
    const Case cases[] = {
        {"folder not writable",
         [](SettingsStore& store, const QString& folder) {
             // Read and execute only, so no file can be created in the folder. The switch to
             // nobody matters only when the test runs as root, which ignores permission bits.
             QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                               QFileDevice::ExeOther);
             AsOrdinaryUser nobody;
             return store.save();
         }},
        {"disk full while writing",
         [](SettingsStore& store, const QString&) {
             // 16 bytes is less than the header alone, so writing any new file fails. The existing
             // file is only read and stays as it is.
             FileSizeLimit full(16);
             return store.save();
         }},
    };
    for (const Case& c : cases) {
        SettingsFiles files;
        const QByteArray previous = regText("\"Savep\"=dword:00000001\n\"picdir\"=\"/antes\"\n");
        files.write(previous);
        const QString folder = QFileInfo(files.path()).absolutePath();
        // Lets users other than the owner pass through the temporary directory, so nobody can
        // reach the folder inside it.
        QFile::setPermissions(files.dir(), QFile::permissions(files.dir()) | QFileDevice::ExeOther);
        SettingsStore store(files.path());
        // The load must succeed first, so the failed save is not treated as a corrupt file being
        // moved aside.
        ASSERT_TRUE(store.load().ok());
        store.setString(QStringLiteral("picdir"), QString(1000, u'x'));

        const SettingsStoreResult saved = c.save(store, folder);

        // Gives the owner write access again before checking, so the temporary directory can be
        // removed at the end of the scope.
        QFile::setPermissions(folder, QFile::permissions(folder) | QFileDevice::WriteOwner);
        EXPECT_EQ(saved.status, SettingsStoreStatus::WriteFailed) << c.what;
        EXPECT_TRUE(saved.reason.contains(files.path())) << c.what << ": " << qPrintable(saved.reason);
        EXPECT_EQ(files.read(), previous) << c.what;
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("settings.reg")})
            << c.what << ": no temporary file is left behind";
    }
}

// A string one character over kMaxStringChars would load as Damaged, so save refuses it:
// WriteFailed with the value's name in the reason, and the file left unchanged.
TEST(SettingsStore, NeverWritesWhatItCouldNotReadBack)
{
    SettingsFiles files;
    const QByteArray previous = regText("\"picdir\"=\"/antes\"\n");
    files.write(previous);
    SettingsStore store(files.path());
    ASSERT_TRUE(store.load().ok());
    store.setString(QStringLiteral("picdir"), QString(SettingsStore::kMaxStringChars + 1, u'x'));

    const SettingsStoreResult saved = store.save();

    EXPECT_EQ(saved.status, SettingsStoreStatus::WriteFailed);
    EXPECT_TRUE(saved.reason.contains(QStringLiteral("picdir"))) << qPrintable(saved.reason);
    EXPECT_EQ(files.read(), previous);
}

// Both a Corrupt file and a file with a Damaged line are moved aside on the next save. The new
// file holds only what was set after the load.
TEST(SettingsStore, ADamagedFileIsMovedAsideBeforeTheNextSave)
{
    for (const QByteArray& damaged : {QByteArray("\x00\x01garbage", 9), regText("\"picdir\"=\"sin fin\n")}) {
        SettingsFiles files;
        files.write(damaged);
        SettingsStore store(files.path());
        ASSERT_FALSE(store.load().ok());
        store.setDword(QStringLiteral("Savep"), 1);

        ASSERT_TRUE(store.save().ok());

        EXPECT_EQ(SettingsFiles::readFile(SettingsStore::corruptCopyPath(files.path())), damaged);
        EXPECT_EQ(files.read(), regText("\"Savep\"=dword:00000001\n"));
    }
}

// Each pass loads a fresh Corrupt file into a new store and saves it. An existing copy is never
// overwritten, and each later copy takes the next numbered suffix.
TEST(SettingsStore, ASecondDamagedFileNeverReplacesAnEarlierKeptCopy)
{
    SettingsFiles files;
    const QByteArray copies[] = {QByteArray("\x00primera", 8), QByteArray("\x00segunda", 8),
                                 QByteArray("\x00tercera", 8)};
    for (const QByteArray& damaged : copies) {
        files.write(damaged);
        SettingsStore store(files.path());
        ASSERT_FALSE(store.load().ok());
        ASSERT_TRUE(store.save().ok());
    }

    EXPECT_EQ(SettingsFiles::readFile(SettingsStore::corruptCopyPath(files.path())), copies[0]);
    EXPECT_EQ(SettingsFiles::readFile(files.path() + QStringLiteral(".corrupt.1")), copies[1]);
    EXPECT_EQ(SettingsFiles::readFile(files.path() + QStringLiteral(".corrupt.2")), copies[2]);
}

TEST(SettingsStore, AGoodFileIsNotMovedAside)
{
    SettingsFiles files;
    files.write(regText("\"Savep\"=dword:00000000\n"));
    SettingsStore store(files.path());
    ASSERT_TRUE(store.load().ok());

    ASSERT_TRUE(store.save().ok());

    EXPECT_FALSE(QFileInfo::exists(SettingsStore::corruptCopyPath(files.path())));
}

// With XDG_CONFIG_HOME set, the path is under that folder. Without it, the path is under
// $HOME/.config. The settings folder and file name are the same in both cases.
TEST(SettingsStore, DefaultPathFollowsTheUsersConfigFolder)
{
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QByteArray oldHome = qgetenv("HOME");

    qputenv("XDG_CONFIG_HOME", "/tmp/cfg");
    const QString withVariable = SettingsStore::defaultPath();
    qunsetenv("XDG_CONFIG_HOME");
    qputenv("HOME", "/home/ana");
    const QString withoutVariable = SettingsStore::defaultPath();

    qputenv("HOME", oldHome);
    // qgetenv gives a null array for an unset variable, so unset and set-but-empty stay apart. The
    // environment is restored before the checks, so later tests see the original variables.
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
    EXPECT_EQ(withVariable, QStringLiteral("/tmp/cfg/Lumisona/settings.reg"));
    EXPECT_EQ(withoutVariable, QStringLiteral("/home/ana/.config/Lumisona/settings.reg"));
}

} // namespace lumisona::core
