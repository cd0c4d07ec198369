#include "app/Conversion.h"

#include "canvas/ScoreCanvas.h"
#include "colour/ColourModel.h"
#include "core/FileWriting.h"
#include "events/SpecialEventList.h"
#include "midi/system/MidiSystemFactory.h"
#include "pictures/PictureFiles.h"
#include "smf/MidiFileReader.h"
#include "smf/MidiFileWriter.h"
#include "support/TinySoundFont.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace lumisona::app {

namespace {

struct Converting : ::testing::Test {
    QTemporaryDir dir;
    QStringList told;
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }

    // A short tune saved as a MIDI file at a tempo of 4000.
    void writeTune(const QString& file)
    {
        canvas::ScoreCanvas canvas;
        canvas.fill(0);
        for (int x = 10; x < 40; ++x)
            canvas.SetPixel(x, 60, colour::HlsToColour(120, 1, 240));
        events::SpecialEventList events;
        smf::MidiFileSettings settings;
        settings.tempoPosition = 4000;
        ASSERT_TRUE(smf::saveMidiFile(file, smf::buildMidiFile(canvas, events, settings)));
    }
    int convert(const QString& in, const QString& out)
    {
        return convertFile(in, out, path("no-settings.reg"), midi::createOfflineRenderer,
                           [this](const QString& t) { told << t; });
    }
    static QByteArray read(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The written file holds the tune: its note over columns 10..39 and its tempo.
    static void expectTune(const QString& file)
    {
        canvas::ScoreCanvas canvas;
        canvas.fill(0);
        events::SpecialEventList events;
        const smf::MidiReadResult r = smf::readMidiFile(read(file), canvas, events, false);
        EXPECT_EQ(r.tempoPosition, 4000);
        for (int x = 0; x < 50; ++x)
            EXPECT_EQ(canvas.GetPixel(x, 60) != 0, x >= 10 && x < 40) << "column " << x;
    }
};

} // namespace

TEST_F(Converting, AMidiFileBecomesTheSameMidiFileAndASound)
{
    writeTune(path("in.mid"));
    ASSERT_EQ(convert(path("in.mid"), path("out.mid")), 0) << qPrintable(told.join('\n'));
    expectTune(path("out.mid"));

    ASSERT_EQ(convert(path("in.mid"), path("out.wav")), 0) << qPrintable(told.join('\n'));
    const QByteArray wav = read(path("out.wav"));
    ASSERT_GT(wav.size(), 44);
    EXPECT_TRUE(wav.startsWith("RIFF"));
    // To two columns past the last note (41 columns of 24 ms at tempo 4000) and two seconds
    // of release, 4 bytes a frame.
    EXPECT_NEAR(double(wav.size() - 44) / 4 / 44100, 41 * 0.024 + 2.0, 0.001);
}

// The sound comes from the SoundFont of the preferences, or of --soundfont for this once;
// a file that is no SoundFont ends the conversion without output.
TEST_F(Converting, ASoundIsRenderedWithTheSoundFontAskedFor)
{
    writeTune(path("in.mid"));
    ASSERT_TRUE(support::writeTinySoundFont(path("seno.sf2"), QStringLiteral("Seno")));
    QFile text(path("texto.sf2"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("do re mi");
    text.close();
    QFile settings(path("con-seno.reg"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(
        "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvel Inc.\\Lumisona\\2.0.0.0]\n"
        "\"SoundFont\"=\"" +
        path("seno.sf2").toUtf8() + "\"\n");
    settings.close();
    const auto convertWith = [this](const char* out, const char* settingsFile, const QString& soundFont) {
        return convertFile(
            path("in.mid"), path(out), path(settingsFile), midi::createOfflineRenderer,
            [this](const QString& t) { told << t; }, {}, ConversionOptions{canvas::canvassize::SoftLimit, soundFont});
    };

    ASSERT_EQ(convertWith("usual.wav", "no-settings.reg", {}), 0) << qPrintable(told.join('\n'));
    ASSERT_EQ(convertWith("asked.wav", "no-settings.reg", path("seno.sf2")), 0) << qPrintable(told.join('\n'));
    ASSERT_EQ(convertWith("preferred.wav", "con-seno.reg", {}), 0) << qPrintable(told.join('\n'));
    EXPECT_TRUE(told.isEmpty()) << qPrintable(told.join('\n'));
    EXPECT_NE(read(path("asked.wav")), read(path("usual.wav")));
    EXPECT_EQ(read(path("asked.wav")), read(path("preferred.wav")));

    EXPECT_EQ(convertWith("no.wav", "no-settings.reg", path("texto.sf2")), 1);
    EXPECT_FALSE(QFile::exists(path("no.wav")));
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QStringLiteral("no es un banco de sonidos SoundFont"))) << qPrintable(told[0]);
}

TEST_F(Converting, APictureCarriesTheScoreAndItsSettingsBothWays)
{
    writeTune(path("in.mid"));
    ASSERT_EQ(convert(path("in.mid"), path("obra.bmp")), 0) << qPrintable(told.join('\n'));
    ASSERT_EQ(convert(path("obra.bmp"), path("obra.png")), 0) << qPrintable(told.join('\n'));
    ASSERT_EQ(convert(path("obra.png"), path("out.mid")), 0) << qPrintable(told.join('\n'));
    expectTune(path("out.mid")); // the notes, and the tempo through the settings row
    const auto heightOf = [](const QString& file) {
        QImage picture;
        return pictures::loadPicture(file, picture) ? picture.height() : -1;
    };
    EXPECT_EQ(heightOf(path("obra.bmp")), canvas::ScoreCanvas::Height);
    // The extension's case never matters.
    EXPECT_EQ(convert(path("obra.bmp"), path("obra.Bmp")), 0) << qPrintable(told.join('\n'));
    EXPECT_EQ(heightOf(path("obra.Bmp")), canvas::ScoreCanvas::Height);
    EXPECT_EQ(convert(path("obra.Bmp"), path("otra.Mid")), 0) << qPrintable(told.join('\n'));
    expectTune(path("otra.Mid"));
}

TEST_F(Converting, WhatCannotBeReadOrWrittenEndsWithOneAndNoOutput)
{
    writeTune(path("in.mid"));
    QFile text(path("texto.mid"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("esto no es un archivo MIDI");
    text.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("carpeta.mid")));

    struct Case {
        const char* in;
        const char* out;
        const char* says;
    } cases[] = {
        {"falta.mid", "a.mid", "No se pudo abrir el archivo"},
        {"texto.mid", "b.mid", "no es un archivo MIDI"},
        {"in.mid", "no/existe.mid", "No se pudo grabar el archivo"},
        {"in.mid", "carpeta.mid", "No se pudo grabar el archivo"},
        {"in.mid", "no/existe.wav", "No se pudo"},
    };
    for (const Case& c : cases) {
        told.clear();
        EXPECT_EQ(convert(path(c.in), path(c.out)), 1) << c.in << " -> " << c.out;
        EXPECT_TRUE(told.join('\n').contains(QLatin1String(c.says))) << qPrintable(told.join('\n'));
        if (QLatin1String(c.out) != QLatin1String("carpeta.mid")) {
            EXPECT_FALSE(QFile::exists(path(c.out))) << c.out;
        }
    }
}

// A MIDI file is read up to 20000 columns unless the command asks for more; past them its
// tracks end, what was read is written, and the conversion says so.
TEST_F(Converting, AMidiFileIsReadUpToTheColumnsAllowed)
{
    canvas::ScoreCanvas canvas(26000);
    canvas.fill(0);
    for (const int x : {100, 19000, 25000})
        for (int w = 0; w < 10; ++w)
            canvas.SetPixel(x + w, 60, colour::HlsToColour(120, 1, 240));
    events::SpecialEventList events;
    ASSERT_TRUE(smf::saveMidiFile(path("largo.mid"), smf::buildMidiFile(canvas, events, smf::MidiFileSettings{})));
    const auto notesAt = [this](const char* file) {
        canvas::ScoreCanvas back;
        back.fill(0);
        events::SpecialEventList none;
        smf::readMidiFile(read(path(file)), back, none, false);
        std::vector<int> starts;
        for (int x = 0; x < back.width(); ++x)
            if (back.GetPixel(x, 60) != 0 && (x == 0 || back.GetPixel(x - 1, 60) == 0))
                starts.push_back(x);
        return std::pair{starts, back.width()};
    };
    const auto convertUpTo = [this](const char* out, int columns) {
        return convertFile(
            path("largo.mid"), path(out), path("no-settings.reg"), midi::createOfflineRenderer,
            [this](const QString& t) { told << t; }, {}, ConversionOptions{columns, {}});
    };

    ASSERT_EQ(convert(path("largo.mid"), path("corto.mid")), 0) << qPrintable(told.join('\n'));
    ASSERT_EQ(told.size(), 1) << qPrintable(told.join('\n'));
    EXPECT_TRUE(told[0].contains(QStringLiteral("20000 columnas"))) << qPrintable(told[0]);
    EXPECT_TRUE(told[0].contains(QStringLiteral("--max-columns"))) << qPrintable(told[0]);
    const auto [cut, cutWidth] = notesAt("corto.mid");
    EXPECT_EQ(cut, (std::vector<int>{100, 19000}));
    EXPECT_LE(cutWidth, 20000);

    told.clear();
    ASSERT_EQ(convertUpTo("entero.mid", 30000), 0);
    EXPECT_TRUE(told.isEmpty()) << qPrintable(told.join('\n'));
    EXPECT_EQ(notesAt("entero.mid").first, (std::vector<int>{100, 19000, 25000}));
}

// The program itself, with no display at all: no window system is touched.
TEST_F(Converting, TheProgramConvertsWithoutADisplay)
{
    writeTune(path("in.mid"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
    const auto run = [&](const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(LUMISONA_PROGRAM), args);
        EXPECT_TRUE(p.waitForFinished(60'000));
        return std::pair{p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
    };
    const auto [written, writtenSays] = run({QStringLiteral("-o"), path("out.mid"), path("in.mid")});
    EXPECT_EQ(written, 0) << qPrintable(writtenSays);
    expectTune(path("out.mid"));
    const auto [missing, missingSays] = run({QStringLiteral("-o"), path("b.mid"), path("falta.mid")});
    EXPECT_EQ(missing, 1);
    EXPECT_TRUE(missingSays.contains(QStringLiteral("No se pudo abrir el archivo"))) << qPrintable(missingSays);
    const auto [picture, pictureSays] = run({QStringLiteral("-o"), path("out.png"), path("in.mid")});
    EXPECT_EQ(picture, 0) << qPrintable(pictureSays);
    EXPECT_TRUE(QFile::exists(path("out.png")));
    const auto [usage, usageSays] = run({QStringLiteral("-o"), path("b.txt"), path("in.mid")});
    EXPECT_EQ(usage, 2);
    EXPECT_TRUE(usageSays.contains(QStringLiteral("No se sabe escribir"))) << qPrintable(usageSays);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Lumisona")))) << "the settings are never written";
}

// A conversion killed while it writes leaves the file it was replacing as it was.
// "--list-devices" numbers the devices as the program does: a device chosen in the settings
// keeps its number, even while its port is away.
TEST_F(Converting, TheDeviceListingUsesTheNumbersOfTheSettings)
{
    // Last time output 1 and input 0 were a program's ports, now away, and Lumisona's own
    // ports came after them.
    QDir().mkpath(dir.filePath(QStringLiteral("Lumisona")));
    QFile settings(dir.filePath(QStringLiteral("Lumisona/settings.reg")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("Windows Registry Editor Version 5.00\n\n"
                   "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvel Inc.\\Lumisona\\2.0.0.0]\n"
                   "\"MidiDev\"=hex:01,01,00,00,00,00,00,00\n"
                   "\"MidiDevNames\"=\"Sintetizador interno (General MIDI)\tJACK: Ausente:salida\tPuerto de "
                   "Lumisona\t\t\t\t\t\"\n"
                   "\"MidiInDev\"=hex:01,00,00,00,00,00,00,00\n"
                   "\"MidiInDevNames\"=\"JACK: Ausente:entrada\tPuerto de Lumisona\t\t\t\t\t\t\"\n");
    settings.close();
    QFile stored(settings.fileName());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray before = stored.readAll();
    stored.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(LUMISONA_PROGRAM), {QStringLiteral("--list-devices")});
    ASSERT_TRUE(p.waitForFinished(60'000));
    EXPECT_EQ(p.exitCode(), 0);
    const QString listing = QString::fromUtf8(p.readAllStandardOutput());
    const QString outputs = listing.section(QStringLiteral("Dispositivos de entrada MIDI:"), 0, 0);
    const QString inputs = listing.section(QStringLiteral("Dispositivos de entrada MIDI:"), 1);
    EXPECT_TRUE(outputs.contains(QStringLiteral("  1: JACK: Ausente:salida (no está)\n"))) << qPrintable(listing);
    EXPECT_TRUE(inputs.contains(QStringLiteral("  0: JACK: Ausente:entrada (no está)\n"))) << qPrintable(listing);
    // Lumisona's own ports are there with JACK or the ALSA sequencer.
    if (listing.contains(QStringLiteral("Puerto de Lumisona"))) {
        EXPECT_TRUE(outputs.contains(QStringLiteral("  2: Puerto de Lumisona\n"))) << qPrintable(listing);
        EXPECT_TRUE(inputs.contains(QStringLiteral("  1: Puerto de Lumisona\n"))) << qPrintable(listing);
    }
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), before) << "a listing leaves the settings alone";
}

TEST_F(Converting, AKilledConversionLeavesThePreviousFileWhole)
{
    canvas::ScoreCanvas canvas(20000); // ten minutes of sound: far longer than the kill takes
    canvas.fill(0);
    for (int x = 0; x < canvas.width(); x += 2)
        canvas.SetPixel(x, 60, colour::HlsToColour(120, 1, 240));
    events::SpecialEventList events;
    ASSERT_TRUE(smf::saveMidiFile(path("largo.mid"), smf::buildMidiFile(canvas, events, smf::MidiFileSettings{})));
    QFile previous(path("out.wav"));
    ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
    previous.write("anterior");
    previous.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(LUMISONA_PROGRAM), {QStringLiteral("-o"), path("out.wav"), path("largo.mid")});
    ASSERT_TRUE(p.waitForStarted());
    // Killed while the sound is being written: ten minutes take seconds to render.
    QThread::msleep(1000);
    ASSERT_EQ(p.state(), QProcess::Running) << "the conversion ended before it could be killed";
    p.kill();
    p.waitForFinished();
    EXPECT_EQ(read(path("out.wav")), QByteArray("anterior"));
}

// A grey note plays on the anti-colour channel the picture's settings row gives: in the
// MIDI file it writes, and in the sound it renders.
TEST_F(Converting, AGreyNoteGoesToTheAntiColourChannelOfThePicture)
{
    const auto writePicture = [this](const char* name, int antiColourChannel, bool channel10Sounds) {
        canvas::ScoreCanvas canvas;
        canvas.fill(0);
        for (int x = 10; x < 30; ++x)
            canvas.SetPixel(x, 60, 0x808080); // a grey: no hue of its own
        pictures::SettingsRowValues row;
        row.antiColourChannel = antiColourChannel;
        for (std::size_t c = 0; c < 16; ++c) {
            row.pan[c] = 64;
            row.volume[c] = 100;
            row.outputChannel[c] = int(c);
            row.enabled[c] = c != 9 || channel10Sounds;
        }
        pictures::writeSettingsRow(canvas, row);
        EXPECT_TRUE(pictures::savePictureFile(path(name), canvas));
        return path(name);
    };
    // Note-on status bytes of the written track.
    const auto noteOnChannels = [](const QByteArray& file) {
        canvas::ScoreCanvas canvas;
        canvas.fill(0);
        events::SpecialEventList events;
        smf::readMidiFile(file, canvas, events, false);
        QSet<int> channels;
        for (int x = 0; x < canvas.width(); ++x)
            if (const std::uint32_t c = canvas.GetPixel(x, 60); c != 0)
                channels.insert(colour::DecodeNote(c, colour::ColourRules{}).channel);
        return channels;
    };
    ASSERT_EQ(convert(writePicture("gris10.bmp", 10, true), path("gris10.mid")), 0) << qPrintable(told.join('\n'));
    const QByteArray midi = read(path("gris10.mid"));
    EXPECT_TRUE(midi.contains(QByteArray::fromHex("9943"))) << "note 67 on channel 10: " << midi.toHex().constData();
    EXPECT_FALSE(midi.contains(QByteArray::fromHex("9043"))) << "not on channel 1";
    EXPECT_EQ(noteOnChannels(midi), QSet<int>{9});

    // Channel 10 silent in the row: a grey note sent there is not heard, one sent to any
    // other channel would be.
    const auto peak = [this](const QString& wav) {
        const QByteArray bytes = read(wav);
        int loudest = 0;
        for (qsizetype i = 44; i + 1 < bytes.size(); i += 2)
            loudest = std::max(loudest, std::abs(int(qFromLittleEndian<qint16>(bytes.constData() + i))));
        return loudest;
    };
    ASSERT_EQ(convert(writePicture("mudo.bmp", 10, false), path("mudo.wav")), 0) << qPrintable(told.join('\n'));
    ASSERT_EQ(convert(writePicture("suena.bmp", 10, true), path("suena.wav")), 0) << qPrintable(told.join('\n'));
    if (peak(path("suena.wav")) == 0)
        GTEST_SKIP() << "the synthesizer made no sound here (no SoundFont)";
    EXPECT_EQ(peak(path("mudo.wav")), 0);
}

// A write the system refuses (here: past the file size this process may write, as a full
// disk refuses it) fails the conversion cleanly, whatever it writes: exit 1, the earlier
// file of that name as it was, and the reason in the program's words.
TEST_F(Converting, AWriteTheSystemRefusesLeavesTheEarlierFileAndSaysWhy)
{
    // A score of many colours, so that every output is larger than the limit.
    canvas::ScoreCanvas canvas;
    for (int x = 0; x < canvas.width(); ++x)
        for (int y = 0; y < canvas::ScoreCanvas::NoteRows; ++y)
            canvas.SetPixel(
                x, y, colour::HlsToColour(std::uint8_t((x * 7 + y * 13) % 240), std::uint8_t(2 + (x + y) % 9), 240));
    ASSERT_TRUE(pictures::savePictureFile(path("colores.bmp"), canvas));

    QStringList made{QStringLiteral("colores.bmp")};
    for (const char* name : {"out.bmp", "out.emf", "out.ico", "out.mid", "out.png", "out.wav"}) {
        QFile earlier(path(name));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("anterior");
        earlier.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
        QProcess p;
        p.setProcessEnvironment(env);
        // At most 4 KiB per file; the signal that would end the process is ignored, so the
        // write itself fails as on a full disk.
        p.start(QStringLiteral("bash"),
                {QStringLiteral("-c"), QStringLiteral("trap '' XFSZ; ulimit -f 4; exec \"$0\" -o \"$1\" \"$2\""),
                 QStringLiteral(LUMISONA_PROGRAM), path(name), path("colores.bmp")});
        ASSERT_TRUE(p.waitForFinished(60'000)) << name;
        const QString says = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 1) << name << ": " << qPrintable(says);
        EXPECT_EQ(read(path(name)), QByteArray("anterior")) << name;
        EXPECT_TRUE(says.contains(QStringLiteral("más grande de lo que este sistema permite"))) << qPrintable(says);
        made << QLatin1String(name);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), made) << "no temporary file is left";
    }
    EXPECT_EQ(core::systemReason(ENOSPC, QStringLiteral("No space left on device")),
              QStringLiteral("No queda espacio en el disco"));
}

} // namespace lumisona::app
