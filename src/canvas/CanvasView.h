#pragma once

#include <QWidget>

class ScoreCanvas;

// Shows the score canvas one pixel per pixel inside the main window's scroll box.
class CanvasView : public QWidget {
    Q_OBJECT
public:
    explicit CanvasView(ScoreCanvas& canvas, QWidget* parent = nullptr);

    // Follow the canvas size after it changed (growth, undo, opening a file).
    void syncSize();
    QSize sizeHint() const override;

signals:
    void pressed(QPoint pixel, Qt::MouseButton button);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    ScoreCanvas& m_canvas;
};
