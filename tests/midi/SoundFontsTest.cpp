/*
 * Tests the sound-font helpers: the folders searched under a given home, the listing of installed
 * banks across several folders, the choice of a bank within a folder, and the problem text
 * returned for a path. Banks are written with writeTinySoundFont and links made with QFile::link
 * inside temporary folders.
 */
#include "midi/system/SoundFonts.h"
#include "support/TinySoundFont.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumisona::midi {

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(SoundFonts, TheUsersFolderComesAfterTheSystemOnes)
{
    EXPECT_EQ(soundFontFolders(QStringLiteral("/home/ana")),
              (QStringList{QStringLiteral("/usr/share/sounds/sf2"), QStringLiteral("/usr/share/soundfonts"),
                           QStringLiteral("/home/ana/.local/share/soundfonts")}));
}

// Folder by folder, by name; a file met again through a link is listed once, by its own name.
TEST(SoundFonts, InstalledOnesAreListedOnceUnderTheirOwnNames)
{
    QTemporaryDir root;
    const QString system = root.filePath(QStringLiteral("sf2"));
    const QString user = root.filePath(QStringLiteral("propios"));
    QDir().mkpath(system);
    QDir().mkpath(user);
    ASSERT_TRUE(support::writeTinySoundFont(system + QStringLiteral("/Zeta_GM.sf2"), QStringLiteral("Z")));
    ASSERT_TRUE(QFile::link(system + QStringLiteral("/Zeta_GM.sf2"), system + QStringLiteral("/default-GM.sf2")));
    ASSERT_TRUE(support::writeTinySoundFont(system + QStringLiteral("/Alfa.SF3"), QStringLiteral("A")));
    writeFile(system + QStringLiteral("/leame.txt"), "no");
    ASSERT_TRUE(support::writeTinySoundFont(user + QStringLiteral("/Mio.sf2"), QStringLiteral("M")));
    ASSERT_TRUE(QFile::link(system + QStringLiteral("/Alfa.SF3"), user + QStringLiteral("/otra-vez.sf3")));

    EXPECT_EQ(installedSoundFonts({system, root.filePath(QStringLiteral("no-existe")), user}),
              (QStringList{system + QStringLiteral("/Alfa.SF3"), system + QStringLiteral("/Zeta_GM.sf2"),
                           user + QStringLiteral("/Mio.sf2")}));
    // In the system folder the link default-GM.sf2 is the expected pick, not either of the listed
    // files.
    EXPECT_EQ(findSoundFont(system), system + QStringLiteral("/default-GM.sf2"));
    EXPECT_EQ(findSoundFont(user), user + QStringLiteral("/Mio.sf2"));
}

TEST(SoundFonts, OnlyASoundFontFileHasNoProblem)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("bueno.sf2"));
    ASSERT_TRUE(support::writeTinySoundFont(good, QStringLiteral("Bueno")));
    // A RIFF header of another form and a file too short to hold a header must both be refused.
    writeFile(dir.filePath(QStringLiteral("onda.sf2")), QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16));
    writeFile(dir.filePath(QStringLiteral("corto.sf2")), "RIFF");
    struct Case {
        QString path;
        const char* problem; // empty: none
    };
    const Case cases[] = {
        {good, ""},
        {dir.filePath(QStringLiteral("onda.sf2")), "no es un banco de sonidos SoundFont (.sf2 o .sf3)."},
        {dir.filePath(QStringLiteral("corto.sf2")), "no es un banco de sonidos SoundFont (.sf2 o .sf3)."},
        {dir.filePath(QStringLiteral("falta.sf2")), "No se encuentra el banco de sonidos"},
        {dir.path(), "no es un archivo."},
    };
    for (const Case& c : cases) {
        const QString problem = soundFontProblem(c.path);
        // An empty expected problem means the file is accepted and the result must be empty;
        // otherwise the result must contain the expected wording.
        if (*c.problem == '\0')
            EXPECT_TRUE(problem.isEmpty()) << qPrintable(problem);
        else
            EXPECT_TRUE(problem.contains(QString::fromUtf8(c.problem))) << qPrintable(problem);
    }
}

} // namespace lumisona::midi
