#include "ui/BackgroundJob.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

namespace lumisona::ui {

JobProgressWindow::JobProgressWindow(QWidget* parent, const QString& title, const QString& text, int maximum,
                                     bool cancellable)
    : QDialog(parent), m_cancellable(cancellable), m_text(new QLabel(text, this)), m_bar(new QProgressBar(this))
{
    setWindowTitle(title);
    m_bar->setRange(0, std::max(0, maximum));
    m_bar->setValue(0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    if (cancellable) {
        auto* buttons = new QDialogButtonBox(this);
        QPushButton* cancel = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
        cancel->setObjectName(QStringLiteral("cancelButton"));
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
    } else {
        setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
    }
    setMinimumWidth(320);
}

void JobProgressWindow::reject()
{
    if (m_cancellable)
        QDialog::reject();
}

void JobProgressWindow::setValue(int value)
{
    if (m_bar->maximum() > 0)
        m_bar->setValue(std::clamp(value, 0, m_bar->maximum()));
}

int JobProgressWindow::value() const { return m_bar->value(); }

void JobLink::onWindowThread(const std::function<void()>& ask)
{
    std::unique_lock lock(m_mutex);
    m_question = &ask;
    m_answered.wait(lock, [this] { return m_question == nullptr; });
}

bool JobLink::answerQuestion(const std::function<void(bool asking)>& stepAside)
{
    const std::function<void()>* question = nullptr;
    {
        const std::lock_guard lock(m_mutex);
        // A question's own box runs the window thread's events: the same question is not
        // asked again from inside it.
        if (!m_question || m_questionRunning)
            return false;
        question = m_question;
        m_questionRunning = true;
    }
    stepAside(true);
    (*question)();
    stepAside(false);
    {
        const std::lock_guard lock(m_mutex);
        m_question = nullptr;
        m_questionRunning = false;
    }
    m_answered.notify_all();
    return true;
}

void JobLink::setEnded()
{
    const std::lock_guard lock(m_mutex);
    m_ended = true;
}

bool JobLink::ended()
{
    const std::lock_guard lock(m_mutex);
    return m_ended;
}

bool runJob(const JobWindow& shown, const std::function<void(JobLink& link)>& work)
{
    JobLink link;
    QEventLoop loop;
    QDialog* window = shown.window;
    bool finished = false;
    bool asking = false;   // a question of the job is on the screen
    bool windowUp = false; // the job's window was shown (and is, unless stepped aside)
    const auto showWindow = [&] {
        if (window && windowUp && !asking && !link.cancelled() && !finished) {
            if (shown.showProgress)
                shown.showProgress(link.progressValue());
            window->show();
        }
    };
    // A box the job shows must be the one the user answers: the progress window steps
    // aside while it is up, and comes back after.
    const auto stepAside = [&](bool nowAsking) {
        asking = nowAsking;
        if (asking)
            QApplication::restoreOverrideCursor();
        else
            QApplication::setOverrideCursor(Qt::WaitCursor);
        if (!window)
            return;
        if (asking)
            window->hide();
        else
            showWindow();
    };
    if (window) {
        window->setWindowModality(Qt::ApplicationModal);
        QObject::connect(window, &QDialog::rejected, &loop, [&] {
            link.cancel();
            window->hide();
            loop.quit(); // on again without the user's input, until the job has stopped
        });
    }

    // The job and the window thread meet only through the link (its lock, its atomics) and
    // the thread's start and end, so each sees what the other did before.
    std::exception_ptr failure;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::thread job([&] {
        try {
            work(link);
        } catch (...) {
            failure = std::current_exception();
        }
        link.setEnded();
    });
    // The window thread looks for the job's questions and its end a hundred times a second.
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        link.answerQuestion(stepAside);
        if (!finished && link.ended()) {
            finished = true;
            loop.quit();
        }
    });
    look.start();
    QTimer refresh;
    refresh.setInterval(50);
    QObject::connect(&refresh, &QTimer::timeout, &loop, [&] {
        if (window && window->isVisible() && shown.showProgress)
            shown.showProgress(link.progressValue());
    });
    QTimer comeUp;
    comeUp.setSingleShot(true);
    QObject::connect(&comeUp, &QTimer::timeout, &loop, [&] { loop.quit(); });
    comeUp.start(std::max(0, shown.showAfterMs));
    // Until the window comes up the user's input waits: nothing else may start meanwhile.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished && window) {
        windowUp = true;
        showWindow();
        refresh.start();
    }
    // The job's modal window keeps other commands away; without it (none, or gone with
    // "Cancelar") the user's input waits to the end.
    while (!finished) {
        const bool modal = window && window->isVisible();
        if (loop.exec(modal ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents) < 0) {
            // The program is quitting and runs no more events: the job is stopped and
            // waited for here, its questions answered as they come.
            link.cancel();
            while (!link.ended()) {
                link.answerQuestion(stepAside);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            finished = true;
        }
    }
    job.join();
    QApplication::restoreOverrideCursor();
    if (window) {
        QObject::disconnect(window, &QDialog::rejected, &loop, nullptr);
        window->hide();
    }
    if (failure)
        std::rethrow_exception(failure);
    return !link.cancelled();
}

} // namespace lumisona::ui
