/*
 * Finds where the template browser starts and which places it offers. Every stored or compared
 * path first goes through QDir::cleanPath, so that places() and placeHolding() see one spelling of
 * each folder: places() drops a path already listed, and placeHolding() matches by prefix.
 * places() lists home, the installed templates and "/" first, then each mounted volume that
 * isSystemVolume does not reject by its file system type or mount point. templateFiles and
 * isPreviewable go by an exact-case ".bmp" or ".BMP" extension.
 */
#include "pictures/TemplateFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

namespace lumisona::pictures {

namespace {

QString withSeparator(QString path)
{
    // startFolder joins the templates path and "Plantillas" by plain concatenation, so the
    // separator must be there. A cleaned empty path becomes "/".
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

// File systems that hold no one's files.
bool isSystemVolume(const QStorageInfo& volume)
{
    static const QByteArray pseudo[] = {"proc",      "sysfs",       "tmpfs",    "devtmpfs", "devpts",  "cgroup",
                                        "cgroup2",   "overlay",     "squashfs", "autofs",   "mqueue",  "debugfs",
                                        "tracefs",   "securityfs",  "pstore",   "bpf",      "fusectl", "configfs",
                                        "hugetlbfs", "binfmt_misc", "nsfs"};
    const QByteArray type = volume.fileSystemType();
    if (std::find(std::begin(pseudo), std::end(pseudo), type) != std::end(pseudo))
        return true;
    const QString root = volume.rootPath();
    // A mount below one of these roots, such as "/run/user/1000", counts too, but "/system" does
    // not, because the match needs the slash.
    for (const char* system : {"/proc", "/sys", "/dev", "/run", "/boot", "/snap"})
        if (root == QLatin1String(system) || root.startsWith(QLatin1String(system) + QLatin1Char('/')))
            return true;
    return false;
}

} // namespace

QString templates::installedFolder(const QString& programDirectory)
{
    return withSeparator(QDir::cleanPath(programDirectory));
}

QString templates::startFolder(const QString& templatesPath)
{
    if (templatesPath.isEmpty())
        return {};
    // The path is concatenated as it stands: "/cd/" gives "/cd/Plantillas", while "/cd" would give
    // "/cdPlantillas".
    const QFileInfo templatesFolder(templatesPath + QStringLiteral("Plantillas"));
    if (templatesFolder.isDir())
        return templatesFolder.absoluteFilePath();
    const QFileInfo path(templatesPath);
    if (path.isDir())
        return path.absoluteFilePath();
    return {};
}

std::vector<templates::Place> templates::places(const QString& installedTemplates)
{
    std::vector<Place> list;
    auto add = [&](const QString& name, const QString& path) {
        const QString clean = QDir::cleanPath(path);
        // A path already listed is dropped, so the first name given to it is the one kept.
        if (std::none_of(list.begin(), list.end(), [&](const Place& p) { return p.path == clean; }))
            list.push_back({name, clean});
    };
    add(QStringLiteral("Carpeta personal (%1)").arg(QDir::homePath()), QDir::homePath());
    if (!installedTemplates.isEmpty())
        add(QStringLiteral("Plantillas instaladas (%1)").arg(QDir::cleanPath(installedTemplates)), installedTemplates);
    add(QStringLiteral("Sistema de archivos (/)"), QStringLiteral("/"));
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // The root volume is skipped because "/" was already added under its own name.
        if (!volume.isValid() || volume.isRoot() || isSystemVolume(volume))
            continue;
        const QString name = volume.displayName().isEmpty() ? volume.rootPath() : volume.displayName();
        add(name == volume.rootPath() ? name : QStringLiteral("%1 (%2)").arg(name, volume.rootPath()),
            volume.rootPath());
    }
    return list;
}

int templates::placeHolding(const std::vector<Place>& places, const QString& path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    int best = -1;
    qsizetype bestLength = -1;
    for (std::size_t i = 0; i < places.size(); ++i) {
        const QString& root = places[i].path;
        // "/" holds every path. "/media/cd" holds "/media/cd/x" but not "/media/cdrom", since a
        // slash must follow the root.
        const bool holds = clean == root || root == QLatin1String("/") || clean.startsWith(root + QLatin1Char('/'));
        // The longest holding root wins: for "/media/cd/x", "/media/cd" (9 characters) beats "/"
        // (1 character).
        if (holds && root.size() > bestLength) {
            best = int(i);
            bestLength = root.size();
        }
    }
    return best;
}

QStringList templates::templateFiles(const QString& folder)
{
    // With CaseSensitive, each pattern matches only its own case, so a name such as "x.Bmp" is
    // listed by neither.
    return QDir(folder).entryList({QStringLiteral("*.bmp"), QStringLiteral("*.BMP")},
                                  QDir::Files | QDir::Readable | QDir::CaseSensitive, QDir::Name);
}

bool templates::isPreviewable(const QString& path)
{
    return path.endsWith(QLatin1String(".bmp")) || path.endsWith(QLatin1String(".BMP"));
}

} // namespace lumisona::pictures
