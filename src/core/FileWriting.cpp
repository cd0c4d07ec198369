/*
 * Reads and writes whole files, and turns their failures into short Spanish reasons. Reading opens
 * the file and reads all of it. It then checks the device error, so an I/O failure halfway is not
 * taken for a short file. Writing goes through QSaveFile, so the earlier file is replaced only
 * after the open, the write, the flush and the commit all succeed. The reason helpers look at the
 * path (for reads) or at errno (for writes), and fall back to the system's own text.
 */
#include "core/FileWriting.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <utility>

namespace lumisona::core {

QString readFailureReason(const QString& path, const QString& systemText)
{
    const QFileInfo info(path);
    // Checked in this order, so a missing path is reported before the folder and permission checks
    // that need it to exist.
    if (!info.exists())
        return QStringLiteral("El archivo no existe");
    if (info.isDir())
        return QStringLiteral("Es una carpeta, no un archivo");
    if (!info.isReadable())
        return QStringLiteral("No tiene permiso para leerlo");
    return systemText.isEmpty() ? QStringLiteral("El sistema no dijo por qué") : systemText;
}

WholeRead readWholeFile(const QString& path, QByteArray& bytes, QString& reason)
{
    // Cleared first, so every failure path returns with bytes empty.
    bytes.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reason = readFailureReason(path, file.errorString());
        return WholeRead::NotOpened;
    }
    // Read into a local and moved in only on success, so a failed read never leaves partial data
    // in bytes.
    QByteArray read = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        reason = QStringLiteral("La lectura falló a medio camino (%1)").arg(file.errorString());
        return WholeRead::Failed;
    }
    bytes = std::move(read);
    return WholeRead::Read;
}

QString systemReason(int error, const QString& systemText)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("No queda espacio en el disco");
#ifdef EDQUOT
    case EDQUOT:
        return QStringLiteral("Se acabó el espacio que este usuario tiene en el disco");
#endif
    case EFBIG:
        return QStringLiteral("El archivo es más grande de lo que este sistema permite");
    case EACCES:
    case EPERM:
        return QStringLiteral("No tiene permiso para escribir ahí");
    case EROFS:
        return QStringLiteral("El disco es de solo lectura");
    case ENOENT:
        return QStringLiteral("La carpeta no existe");
    case ENOTDIR:
        return QStringLiteral("Una parte del camino no es una carpeta");
    case EISDIR:
        return QStringLiteral("Ese nombre es el de una carpeta");
    case EIO:
        return QStringLiteral("El disco dio un error de lectura o escritura");
    case ENAMETOOLONG:
        return QStringLiteral("El nombre es demasiado largo");
    default:
        return systemText.isEmpty() ? QStringLiteral("El sistema no dijo por qué") : systemText;
    }
}

bool writeWholeFile(const QString& path, const QByteArray& bytes, QString& reason)
{
    QSaveFile file(path);
    // Cleared so that a value left by earlier calls is not reported as this write's cause.
    errno = 0;
    // The explicit flush matters: commit() does not notice a buffered write that the disk
    // refused, and would put a cut-off file in place of the good one.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush()) {
        // Cleared again so that a failing commit reports its own errno, not one from the steps
        // before it.
        errno = 0;
        if (file.commit())
            return true;
    }
    // Captured before cancelWriting and the other calls below, which may overwrite errno.
    const int error = errno;
    reason = systemReason(error, file.errorString());
    // Abandons the temporary file, leaving any earlier file at path untouched.
    file.cancelWriting();
    return false;
}

} // namespace lumisona::core
