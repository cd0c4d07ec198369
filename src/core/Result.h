#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace lumisona::core {

// What kind of thing went wrong, for the code that reacts to it (and for tests, which need
// not read the words).
enum class ProblemKind {
    None,          // nothing went wrong
    Unclassified,  // told in words only
    FileNotOpened, // missing, a folder, no permission
    FileNotRead,   // opened, but reading failed half way
    FileNotWritten,
    NotMidi,       // not a MIDI file at all, or no track after its header
    DamagedMidi,   // a MIDI file cut short or damaged: what came before it was read
    NotAPicture,   // no picture this program reads, or a damaged one
    TooLarge,      // more than the program will take (a picture, a WAV file)
    UnknownFormat, // a file name whose kind the program does not write
    OutOfMemory,
    NoSynthesizer, // no built-in synthesizer, or one that would not start
};

// What went wrong, worded for the user: the title and text of the message that tells it,
// and its kind.
struct Problem {
    QString title;
    QString text;
    ProblemKind kind = ProblemKind::Unclassified;
};

// The outcome of an operation that can fail: nothing, or the problem that stopped it. The
// model never shows it; the window or the command line that called decides how.
class [[nodiscard]] Result {
public:
    Result() = default;
    Result(Problem problem) : m_problem(std::move(problem)) {}
    static Result failed(QString title, QString text) { return Problem{std::move(title), std::move(text)}; }
    // A problem told under the program's name, as file errors are.
    static Result failed(QString text) { return failed(QStringLiteral("Lumisona"), std::move(text)); }
    static Result failed(ProblemKind kind, QString title, QString text)
    {
        return Problem{std::move(title), std::move(text), kind};
    }
    static Result failed(ProblemKind kind, QString text)
    {
        return failed(kind, QStringLiteral("Lumisona"), std::move(text));
    }

    bool ok() const { return !m_problem; }
    explicit operator bool() const { return ok(); }
    // Only for a failed result.
    const Problem& problem() const { return *m_problem; }
    // The problem's text; empty when all went well.
    QString text() const { return m_problem ? m_problem->text : QString(); }
    ProblemKind kind() const { return m_problem ? m_problem->kind : ProblemKind::None; }

private:
    std::optional<Problem> m_problem;
};

} // namespace lumisona::core
