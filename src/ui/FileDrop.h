#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace lumisona::ui {

// Files dropped on a window: a drop that carries exactly one local file is accepted and
// told through dropped(); anything else is refused while it is dragged over.
class FileDrop : public QObject {
    Q_OBJECT
public:
    explicit FileDrop(QWidget* window);

signals:
    void dropped(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace lumisona::ui
