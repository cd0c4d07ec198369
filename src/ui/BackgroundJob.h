#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

#include <QDialog>

class QLabel;
class QProgressBar;

namespace lumisona::ui {

// What a job running on its own thread sees of the window thread: whether the user asked it
// to stop, where to leave how far it got, and a way to ask the window thread something (a
// question, a message box) and wait for the answer.
//
// Threading: progress(), cancelled(), onWindowThread() and setEnded() are the job's;
// cancel(), answerQuestion() and ended() the window thread's. A question waits under the link's own
// lock until the window thread, which looks for one a hundred times a second, has answered.
class JobLink {
public:
    JobLink() = default;
    JobLink(const JobLink&) = delete;
    JobLink& operator=(const JobLink&) = delete;

    // How far the job got, in the progress window's units.
    void progress(int value) noexcept { m_progress.store(value, std::memory_order_relaxed); }
    int progressValue() const noexcept { return m_progress.load(std::memory_order_relaxed); }
    // The user pressed "Cancelar": the job stops where it is and leaves the work as it was.
    bool cancelled() const noexcept { return m_cancelled.load(std::memory_order_acquire); }
    void cancel() noexcept { m_cancelled.store(true, std::memory_order_release); }

    // Runs `ask` on the window thread, with the progress window stepped aside, and waits
    // for it to end. The job's thread only: the window thread would wait for itself.
    void onWindowThread(const std::function<void()>& ask);
    // A value asked on the window thread.
    template <class Answer>
    Answer askWindowThread(const std::function<Answer()>& ask)
    {
        std::optional<Answer> answer;
        onWindowThread([&] { answer = ask(); });
        return *answer;
    }

    // Window thread: runs the question the job is waiting on, if there is one, with
    // `stepAside(true)` before it and `stepAside(false)` after. False when there was none.
    bool answerQuestion(const std::function<void(bool asking)>& stepAside);
    // The job's thread tells that the job ended; the window thread asks.
    void setEnded();
    bool ended();

private:
    std::mutex m_mutex;
    std::condition_variable m_answered;
    const std::function<void()>* m_question = nullptr;
    bool m_questionRunning = false;
    bool m_ended = false;
    std::atomic<int> m_progress{0};
    std::atomic<bool> m_cancelled{false};
};

// A job's window: a line saying what is being done, a bar and "Cancelar" (also Escape and
// the close box), which cancels the job. A job that cannot stop half way has no way out.
class JobProgressWindow : public QDialog {
    Q_OBJECT
public:
    // `maximum` 0: a bar that only shows the job is busy.
    JobProgressWindow(QWidget* parent, const QString& title, const QString& text, int maximum, bool cancellable = true);
    void setValue(int value);
    int value() const;

protected:
    void reject() override;

private:
    bool m_cancellable;
    QLabel* m_text;
    QProgressBar* m_bar;
};

// How a job shows itself while it runs.
struct JobWindow {
    // Modal while shown. Its rejection (Escape, the close box, a "Cancelar" button wired to
    // reject) cancels the job, unless the dialog refuses to be rejected.
    QDialog* window = nullptr;
    // Shows `JobLink::progressValue()` in the window; called a few times a second.
    std::function<void(int value)> showProgress;
    // The window comes up only when the job runs this long (a quick job flashes nothing);
    // until then the user's input waits, while the windows repaint and timers run.
    int showAfterMs = 0;
};

// Runs `work` on a thread of its own and returns when it has ended. Meanwhile the window
// thread goes on with its events: the windows repaint, timers and queued messages run, and
// the job's window shows its progress and answers "Cancelar" at once (it goes away and the
// job is told to stop). The work never touches what the window thread uses: it reads a
// snapshot or fills a work of its own, which the caller takes over afterwards. The pointer
// shows the wait, except while the job asks something. False when the user cancelled it.
// Window thread only.
bool runJob(const JobWindow& window, const std::function<void(JobLink& link)>& work);

} // namespace lumisona::ui
