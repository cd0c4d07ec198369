/*
 * Runs a program found on PATH through posix_spawnp, with its standard output and standard error
 * each sent down a close-on-exec pipe. It polls both pipes until each reaches end of file, and
 * kills the child with SIGKILL if the deadline passes first. It then reaps the child and fills the
 * result from its wait status. Pipe owns the descriptors, so every early return closes them.
 */
#include "support/ToolRun.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace lumisona::support {

namespace {

// Each end is -1 once closed, so closing twice does nothing and the destructor only closes ends
// still open.
struct Pipe {
    int read = -1;
    int write = -1;
    bool open()
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return false;
        read = ends[0];
        write = ends[1];
        return true;
    }
    void closeRead()
    {
        if (read >= 0)
            ::close(read);
        read = -1;
    }
    void closeWrite()
    {
        if (write >= 0)
            ::close(write);
        write = -1;
    }
    ~Pipe()
    {
        closeRead();
        closeWrite();
    }
};

} // namespace

ToolResult runTool(const QString& program, const QStringList& arguments, int timeoutMs)
{
    ToolResult result;
    Pipe out, err;
    if (!out.open() || !err.open())
        return result;

    // The byte arrays must outlive the spawn call, because argv only points into them.
    std::vector<QByteArray> storage;
    storage.push_back(program.toLocal8Bit());
    for (const QString& a : arguments)
        storage.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write ends so that a read returns 0 once the child closes its own;
    // otherwise the loop could only end at the deadline.
    out.closeWrite();
    err.closeWrite();
    if (spawned != 0)
        return result;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool killed = false;
    while (out.read >= 0 || err.read >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            ::kill(pid, SIGKILL);
            killed = true;
            break;
        }
        pollfd fds[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
        // An interrupted poll just goes round again, recomputing the time left.
        if (::poll(fds, 2, int(left)) < 0 && errno != EINTR)
            break;
        Pipe* pipes[2] = {&out, &err};
        QByteArray* into[2] = {&result.standardOutput, &result.standardError};
        for (int i = 0; i < 2; ++i) {
            if (pipes[i]->read < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char chunk[4096];
            // A read of 0 means end of file, which closes that pipe; an error other than EINTR
            // closes it too, and EINTR leaves it for the next round.
            const ssize_t got = ::read(pipes[i]->read, chunk, sizeof chunk);
            if (got > 0)
                into[i]->append(chunk, got);
            else if (got == 0 || errno != EINTR)
                pipes[i]->closeRead();
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed at the deadline is never finished; one ended by a signal gets exit code -1.
    result.finished = !killed && WIFEXITED(status);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace lumisona::support
