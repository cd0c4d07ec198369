#pragma once

#include <QByteArray>
#include <QString>

namespace lumisona::core {

// Why the system refused a file operation, in the program's words: the common reasons
// (a full disk, no permission, a read-only disk, ...) in Spanish, any other one as the
// system words it.
QString systemReason(int error, const QString& systemText);

// Why a file could not be opened for reading, in the program's words (it does not exist, it
// is a folder, no permission), or as the system words it.
QString readFailureReason(const QString& path, const QString& systemText);

// Reads the whole file at `path` into `bytes`, or says in `reason` why it could not: it
// could not be opened, or its reading failed on the way (an I/O error halfway would
// otherwise leave it cut short without a word). `bytes` is empty unless it was read whole.
enum class WholeRead { Read, NotOpened, Failed };
WholeRead readWholeFile(const QString& path, QByteArray& bytes, QString& reason);

// Writes `bytes` to `path` whole or not at all: every write is checked before the new file
// takes the old one's place, so a full disk or any other failure leaves an earlier file of
// that name as it was. False, and in `reason` why, when it could not.
bool writeWholeFile(const QString& path, const QByteArray& bytes, QString& reason);

} // namespace lumisona::core
