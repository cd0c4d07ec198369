#pragma once

#include <QWidget>

namespace lumisona::ui {

// A small picture of piano keys that plays a test note while a mouse button is down.
class KeyPicture : public QWidget {
    Q_OBJECT
public:
    explicit KeyPicture(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {28, 18}; }

signals:
    void pressed(Qt::MouseButton button);
    void released();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace lumisona::ui
