/*
 * Turns drag-and-drop on a window into one signal. The filter installed on the window accepts a
 * drag only when it carries exactly one local file, and on the drop emits dropped() with that
 * file's path.
 */
#include "ui/FileDrop.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace lumisona::ui {

namespace {

// The local file a drop carries, when it carries exactly one.
QString droppedFile(const QMimeData* data)
{
    // No URL data, more than one URL or a non-local URL all give an empty path, which the filter
    // reads as a refusal.
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().front().isLocalFile())
        return {};
    return data->urls().front().toLocalFile();
}

} // namespace

FileDrop::FileDrop(QWidget* window) : QObject(window)
{
    window->setAcceptDrops(true);
    window->installEventFilter(this);
}

bool FileDrop::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::DragEnter) {
        auto* enter = static_cast<QDragEnterEvent*>(event);
        if (!droppedFile(enter->mimeData()).isEmpty())
            enter->acceptProposedAction();
        // Drag-enter and drop events are consumed whether accepted or not, so the window's own
        // handlers never see them.
        return true;
    }
    if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString path = droppedFile(drop->mimeData());
        if (!path.isEmpty()) {
            drop->acceptProposedAction();
            emit dropped(path);
        }
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace lumisona::ui
