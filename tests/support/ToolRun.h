#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace lumisona::support {

// What a command-line tool said and how it ended.
struct ToolResult {
    bool finished = false; // false: it could not be started, or was killed at the deadline
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
};

// Runs a tool found on PATH to its end (killed after timeoutMs) and collects what it prints.
//
// Window tests use this instead of QProcess. QProcess starts its child with clone(CLONE_VM)
// like vfork; ThreadSanitizer takes that child's side of the fork for the parent's (they share
// memory), so afterwards the test either dies at its next new thread ("starting new threads
// after multi-threaded fork") or, told to go on, stops checking for races. posix_spawn is not
// taken for a fork and leaves the test checked as before.
ToolResult runTool(const QString& program, const QStringList& arguments, int timeoutMs = 30'000);

} // namespace lumisona::support
