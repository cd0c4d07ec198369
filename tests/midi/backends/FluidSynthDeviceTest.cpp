/*
 * Tests the FluidSynth backend's setup: which file findSoundFont picks in a folder, the order
 * audioDriverCandidates gives audio drivers in, and FluidSynthDevice::open and startAudio failing
 * with result codes while writing nothing to standard error. The parameterized tables build
 * folders in a QTemporaryDir or pass driver lists, then compare against fixed answers. The device
 * tests capture stderr around only the call under test. Tests that need real sound skip when the
 * installed SoundFont is absent.
 */
#include "BackendTestSupport.h"

#include "midi/system/fluidsynth/FluidSynthDevice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace lumisona::midi {

namespace {

// ASSERT_TRUE inside a void helper returns only from touch, so the calling test keeps running
// after a failed open.
void touch(const QString& path, const QByteArray& content = "x")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

struct SoundFontCase {
    const char* name;
    QStringList files;    // created in the folder, in this order
    QStringList folders;  // created as sub-folders
    const char* expected; // file name, or "" for none
};

class SoundFontSearchTest : public ::testing::TestWithParam<SoundFontCase> {};

TEST_P(SoundFontSearchTest, FindsTheExpectedFile)
{
    const SoundFontCase& c = GetParam();
    QTemporaryDir dir;
    for (const QString& folder : c.folders)
        ASSERT_TRUE(QDir(dir.path()).mkdir(folder));
    for (const QString& file : c.files)
        touch(dir.filePath(file));
    // An empty expected name means no file, compared against a default QString.
    const QString expected = *c.expected ? dir.filePath(QString::fromLatin1(c.expected)) : QString();
    EXPECT_EQ(findSoundFont(dir.path()), expected);
}

// Together the cases say that default-GM.sf2 wins and that otherwise the first .sf2 or .sf3 by
// name is taken (organ.sf2 before piano.sf3). Extensions match only in all lower or all upper
// case, and folders are never picked, even when their names match.
INSTANTIATE_TEST_SUITE_P(
    Folders, SoundFontSearchTest,
    ::testing::Values(SoundFontCase{"DefaultWinsOverEarlierNames", {"a.sf2", "default-GM.sf2"}, {}, "default-GM.sf2"},
                      SoundFontCase{
                          "FirstByNameWithoutDefault", {"piano.sf3", "organ.sf2", "notes.txt"}, {}, "organ.sf2"},
                      SoundFontCase{"UpperCaseExtension", {"BIG.SF2"}, {}, "BIG.SF2"},
                      SoundFontCase{"MixedCaseExtensionIsNotOne", {"odd.Sf2"}, {}, ""},
                      SoundFontCase{"OtherFilesOnly", {"readme.txt", "bank.dls"}, {}, ""},
                      SoundFontCase{"FolderNamedLikeASoundFont", {"z.sf2"}, {"default-GM.sf2", "a.sf2"}, "z.sf2"},
                      SoundFontCase{"EmptyFolder", {}, {}, ""}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(SoundFontSearch, AFolderThatDoesNotExistHasNone)
{
    EXPECT_EQ(findSoundFont(QStringLiteral("/nonexistent/lumisona-sf2")), QString());
}

TEST(SoundFontSearch, ABrokenDefaultLinkFallsBackToAnotherFile)
{
    QTemporaryDir dir;
    // QFile::link(target, linkName) makes default-GM.sf2 a symbolic link to gone.sf2, which is
    // never created, so the default name exists only as a dangling link.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone.sf2")), dir.filePath(QStringLiteral("default-GM.sf2"))));
    touch(dir.filePath(QStringLiteral("other.sf2")));
    EXPECT_EQ(findSoundFont(dir.path()), dir.filePath(QStringLiteral("other.sf2")));
}

struct DriverCase {
    const char* name;
    QStringList builtIn;
    QString defaultDriver;
    bool soundDevices;
    QStringList expected;
};

class AudioDriverOrderTest : public ::testing::TestWithParam<DriverCase> {};

TEST_P(AudioDriverOrderTest, TriesTheDefaultThenTheFallbacks)
{
    const DriverCase& c = GetParam();
    EXPECT_EQ(audioDriverCandidates(c.builtIn, c.defaultDriver, c.soundDevices), c.expected);
}

// The driver list of a typical distribution build, shared by the first three cases.
const QStringList DebianDrivers{"alsa", "file", "jack", "oss", "pulseaudio", "sdl2"};

// From the table: the default driver comes first, alsa appears only when sound devices exist,
// pulseaudio follows the default, and when nothing useful is built in only the default (oss)
// remains.
INSTANTIATE_TEST_SUITE_P(
    Machines, AudioDriverOrderTest,
    ::testing::Values(
        DriverCase{"DesktopWithSoundCard", DebianDrivers, "alsa", true, {"alsa", "pulseaudio"}},
        DriverCase{"ServerWithoutSoundCard", DebianDrivers, "alsa", false, {"pulseaudio"}},
        DriverCase{"JackByDefault", DebianDrivers, "jack", true, {"jack", "pulseaudio", "alsa"}},
        DriverCase{
            "PipewireBuild", {"alsa", "pipewire", "pulseaudio"}, "pipewire", true, {"pipewire", "pulseaudio", "alsa"}},
        DriverCase{"NoDefault", {"alsa", "pulseaudio"}, "", true, {"pulseaudio", "alsa"}},
        DriverCase{"NothingUseful", {"file", "oss"}, "oss", false, {"oss"}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(AudioDriverOrder, OnThisMachineOnlyListsBuiltInDrivers)
{
    QStringList candidates = audioDriverCandidates();
    EXPECT_FALSE(candidates.isEmpty());
    // removeDuplicates returns how many entries it removed, so 0 means each driver is listed once.
    EXPECT_EQ(candidates.removeDuplicates(), 0);
    // Without /dev/snd there are no sound devices, so alsa must be left out, as in the
    // ServerWithoutSoundCard case.
    if (!QFileInfo(QStringLiteral("/dev/snd")).isDir()) {
        EXPECT_FALSE(candidates.contains(QStringLiteral("alsa")));
    }
}

// Failures of the built-in synthesizer: a result code, and not a word on the terminal.
TEST(FluidSynthDeviceOpen, WithoutAnySoundFontFailsQuietly)
{
    QTemporaryDir empty;
    SynthesizerOptions options;
    options.soundFontFolder = empty.path();
    std::unique_ptr<FluidSynthDevice> device;
    // Capturing starts after setup, so only what open writes is compared.
    StderrCapture stderrText;
    EXPECT_EQ(FluidSynthDevice::open(options, device), MidiResult::NoSoundFont);
    EXPECT_EQ(stderrText.text(), QByteArray());
    EXPECT_FALSE(device);
}

TEST(FluidSynthDeviceOpen, ASoundFontThatDoesNotLoadFailsQuietly)
{
    QTemporaryDir dir;
    // A 12-byte file under the default name: open finds it but cannot load it, and still reports
    // NoSoundFont.
    touch(dir.filePath(QStringLiteral("default-GM.sf2")), QByteArray("RIFF\x04\0\0\0sfbk", 12));
    SynthesizerOptions options;
    options.soundFontFolder = dir.path();
    std::unique_ptr<FluidSynthDevice> device;
    StderrCapture stderrText;
    EXPECT_EQ(FluidSynthDevice::open(options, device), MidiResult::NoSoundFont);
    EXPECT_EQ(stderrText.text(), QByteArray());
}

// What GLib logs on other threads while SoundFonts load, several at once, still reaches
// the handler it had: a load quiets only its own thread's GLib log.
TEST(FluidSynthDeviceOpen, LoadsOnSeveralThreadsLeaveOtherThreadsGLibLogAlone)
{
    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("roto.sf2"));
    touch(broken, QByteArray("RIFF\x04\0\0\0sfbk", 12));
    routeFluidSynthLog();
    // heard is static because the handler is a captureless lambda converted to a GLogFunc and
    // cannot capture a local.
    static std::atomic<int> heard{0};
    const GLogFunc before = g_log_set_default_handler(
        [](const gchar* domain, GLogLevelFlags, const gchar*, gpointer) {
            if (domain && std::strcmp(domain, "LumisonaPrueba") == 0)
                heard.fetch_add(1);
        },
        nullptr);
    // loading counts the loader threads still running; the main thread keeps logging until both
    // finish, so its messages overlap the loads.
    std::atomic<int> loading{2};
    const auto loads = [&] {
        for (int i = 0; i < 40; ++i) {
            SynthesizerOptions options;
            options.soundFont = broken;
            std::unique_ptr<FluidSynthDevice> device;
            FluidSynthDevice::open(options, device);
        }
        loading.fetch_sub(1);
    };
    std::thread first(loads);
    std::thread second(loads);
    int said = 0;
    // heard ends equal to said only if no load silenced GLib logging on this thread.
    while (loading.load() > 0) {
        g_log("LumisonaPrueba", G_LOG_LEVEL_MESSAGE, "mientras carga");
        ++said;
    }
    first.join();
    second.join();
    // One more message after both joins checks that the handler is still in place once the loads
    // are over.
    g_log("LumisonaPrueba", G_LOG_LEVEL_MESSAGE, "después");
    ++said;
    g_log_set_default_handler(before, nullptr);
    EXPECT_EQ(heard.load(), said);
}

TEST(FluidSynthDeviceOpen, ASampleRateOutOfRangeIsRefused)
{
    std::unique_ptr<FluidSynthDevice> device;
    StderrCapture stderrText;
    // 1e6 Hz is outside the accepted range, so open returns InvalidParam rather than another
    // failure.
    EXPECT_EQ(FluidSynthDevice::open(offlineOptions(1e6), device), MidiResult::InvalidParam);
    EXPECT_EQ(stderrText.text(), QByteArray());
}

TEST(FluidSynthDeviceOpen, LoadsTheSoundFontAtTheAskedRate)
{
    const auto soundFont = installedSoundFont();
    if (!soundFont)
        GTEST_SKIP() << "no SoundFont installed (timgm6mb-soundfont)";
    std::unique_ptr<FluidSynthDevice> device;
    ASSERT_EQ(FluidSynthDevice::open(offlineOptions(48000), device), MidiResult::Ok);
    EXPECT_EQ(device->soundFontPath(), *soundFont);
    EXPECT_EQ(device->sampleRate(), 48000.0);
    // offlineOptions starts no audio, so no driver name is reported.
    EXPECT_EQ(device->audioDriverName(), QString());
}

TEST(FluidSynthDeviceAudio, NoWorkingAudioOutputFailsQuietly)
{
    if (!installedSoundFont())
        GTEST_SKIP() << "no SoundFont installed (timgm6mb-soundfont)";
    // A sound server address where nothing listens, so the result does not depend on
    // whether this machine runs one.
    const QByteArray savedServer = qgetenv("PULSE_SERVER");
    // PULSE_SERVER points the pulseaudio driver at a socket path where nothing listens, and the
    // second driver name is unknown, so both candidates fail.
    qputenv("PULSE_SERVER", "unix:/nonexistent/lumisona-test-socket");
    SynthesizerOptions options;
    options.audioDrivers = {QStringLiteral("pulseaudio"), QStringLiteral("no-such-driver")};
    std::unique_ptr<FluidSynthDevice> device;
    ASSERT_EQ(FluidSynthDevice::open(options, device), MidiResult::Ok);
    // Capturing begins after open, so only startAudio's output is checked.
    StderrCapture stderrText;
    EXPECT_EQ(device->startAudio([](int, float*, float*) {}), MidiResult::NoAudioOutput);
    EXPECT_EQ(stderrText.text(), QByteArray());
    EXPECT_EQ(device->audioDriverName(), QString());
    // A null saved value means the variable was unset before the test, so it is unset again
    // instead of being set to empty.
    if (savedServer.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", savedServer);
}

} // namespace

} // namespace lumisona::midi
