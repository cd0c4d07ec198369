/*
 * Finds SoundFont files in a few fixed folders, picks the one the synthesizer loads by default,
 * and says in Spanish why a given path is not a usable SoundFont. installedSoundFonts lists one
 * path per real file across the folders, findSoundFont prefers DefaultSoundFontName over the first
 * match by name, and soundFontProblem checks the file's RIFF header rather than its extension.
 */
#include "midi/system/SoundFonts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace lumisona::midi {

namespace {
const QString DefaultSoundFontName = QStringLiteral("default-GM.sf2");
} // namespace

QStringList soundFontFolders(const QString& home)
{
    return {QStringLiteral("/usr/share/sounds/sf2"), QStringLiteral("/usr/share/soundfonts"),
            QDir(home).filePath(QStringLiteral(".local/share/soundfonts"))};
}

QStringList soundFontFolders() { return soundFontFolders(QDir::homePath()); }

QStringList installedSoundFonts(const QStringList& folders)
{
    const QStringList patterns{QStringLiteral("*.sf2"), QStringLiteral("*.sf3")};
    QStringList found;
    // Maps each canonical path to its index in found, so a file reached twice keeps its first
    // position and only its shown path may change.
    QHash<QString, qsizetype> seen; // the real file: where it is listed
    for (const QString& folder : folders) {
        const QFileInfoList files =
            QDir(folder).entryInfoList(patterns, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo& file : files) {
            const QString real = file.canonicalFilePath();
            // Qt gives an empty canonical path for a file that does not resolve, such as a
            // dangling link: such entries are skipped.
            if (real.isEmpty())
                continue;
            if (const auto listed = seen.constFind(real); listed != seen.constEnd()) {
                // The file under its own name rather than a link's.
                if (!file.isSymLink() && QFileInfo(found[*listed]).isSymLink())
                    found[*listed] = file.filePath();
                continue;
            }
            seen.insert(real, found.size());
            found.append(file.filePath());
        }
    }
    return found;
}

QString findSoundFont(const QString& folder)
{
    const QDir dir(folder);
    const QFileInfo preferred(dir.filePath(DefaultSoundFontName));
    if (preferred.isFile() && preferred.isReadable())
        return preferred.filePath();
    // Case-sensitive matching with both spellings accepts only all-lower or all-upper extensions,
    // so a mixed-case ".Sf2" is not found here.
    const QStringList patterns{QStringLiteral("*.sf2"), QStringLiteral("*.SF2"), QStringLiteral("*.sf3"),
                               QStringLiteral("*.SF3")};
    const QFileInfoList found =
        dir.entryInfoList(patterns, QDir::Files | QDir::Readable | QDir::CaseSensitive, QDir::Name);
    return found.isEmpty() ? QString() : found.first().filePath();
}

QString soundFontProblem(const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("No se encuentra el banco de sonidos %1.").arg(shown);
    if (!info.isFile())
        return QStringLiteral("%1 no es un archivo.").arg(shown);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("No se puede leer el banco de sonidos %1.").arg(shown);
    const QByteArray head = file.read(12);
    // Bytes 0–3 must read "RIFF" and bytes 8–11 "sfbk" in any case; a file shorter than 12 bytes
    // fails.
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4).toLower() != "sfbk")
        return QStringLiteral("%1 no es un banco de sonidos SoundFont (.sf2 o .sf3).").arg(shown);
    return {};
}

} // namespace lumisona::midi
