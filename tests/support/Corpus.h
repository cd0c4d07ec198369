#pragma once

#include <QDir>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

namespace lumisona::support {

// The folders of files written by others that a reader's test goes through: the small
// corpus of our own in tests/fixtures/ always, and the larger outside corpus beside the
// checkout when it is there. Where LUMISONA_REQUIRE_CORPORA is set (CI sets it), a missing
// outside corpus fails the test rather than leaving it quietly smaller.
inline QList<QDir> readerCorpora(const QString& outside, const QString& ours)
{
    QList<QDir> folders{QDir(ours)};
    if (QDir(outside).exists())
        folders.append(QDir(outside));
    else if (!qEnvironmentVariableIsEmpty("LUMISONA_REQUIRE_CORPORA"))
        ADD_FAILURE() << "no corpus at " << qPrintable(outside);
    return folders;
}

} // namespace lumisona::support
