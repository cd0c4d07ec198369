#pragma once

#include "core/Messages.h"
#include "ui/QtMessagePresenter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace lumisona::support {

// The program's real modal message boxes, for as long as this lives. Each box that comes up
// is left open a while and then answered: what goes on meanwhile (timers, media, the event
// loop of the box) is what a scripted box, answered at once, hides. `whileOpen` looks at
// the box just before it is answered.
class RealMessageBoxes {
public:
    RealMessageBoxes(int openMs, QMessageBox::StandardButton answer, std::function<void(QMessageBox&)> whileOpen = {})
    {
        core::setMessagePresenter(&m_presenter);
        m_watch.setInterval(30);
        QObject::connect(&m_watch, &QTimer::timeout, [this, openMs, answer, whileOpen] {
            // Any box that shows, also one another window has come up over.
            QMessageBox* box = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible() && !b->property("counted").toBool())
                    box = b;
            if (!box)
                return;
            box->setProperty("counted", true);
            ++m_count;
            QTest::qWait(openMs);
            if (whileOpen)
                whileOpen(*box);
            box->button(answer)->click();
        });
        m_watch.start();
    }
    ~RealMessageBoxes()
    {
        m_watch.stop();
        core::setMessagePresenter(nullptr);
    }
    RealMessageBoxes(const RealMessageBoxes&) = delete;
    RealMessageBoxes& operator=(const RealMessageBoxes&) = delete;

    // The boxes that came up so far.
    int count() const { return m_count; }

private:
    ui::QtMessagePresenter m_presenter;
    QTimer m_watch;
    int m_count = 0;
};

} // namespace lumisona::support
