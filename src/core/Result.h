#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace lumisona::core {

// What went wrong, worded for the user: the title and text of the message that tells it.
struct Problem {
    QString title;
    QString text;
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

    bool ok() const { return !m_problem; }
    explicit operator bool() const { return ok(); }
    // Only for a failed result.
    const Problem& problem() const { return *m_problem; }
    // The problem's text; empty when all went well.
    QString text() const { return m_problem ? m_problem->text : QString(); }

private:
    std::optional<Problem> m_problem;
};

} // namespace lumisona::core
