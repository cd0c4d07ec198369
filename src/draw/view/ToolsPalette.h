#pragma once

#include <vector>

#include "draw/DrawingTool.h"

#include <QDialog>

#include <array>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QSlider;
class QToolButton;

namespace lumisona::draw {

class PaintSession;

// "Herramientas de dibujo": the current tool and the options the paint session draws
// with. Pressing the pressed tool again leaves no tool; the magnifier is a toggle of its
// own beside the exclusive tools.
class ToolsPalette : public QDialog {
    Q_OBJECT
public:
    explicit ToolsPalette(PaintSession& session, QWidget* parent = nullptr);

    // The toggles show the session's drawing options (the stored "fill", "Continousline"
    // and "Overpaste" states were just put there).
    void showOptions();
    // Its groups of controls side by side (a wide strip, as it first shows), or one above the
    // other (a narrow column for a screen with no room for the strip beside the window).
    enum class Arrangement { Row, Column };
    void arrange(Arrangement arrangement);
    Arrangement arrangement() const { return m_arrangement; }
    // Its size in that arrangement, without changing it.
    QSize sizeIn(Arrangement arrangement);

    // Digit keys: "1".."9" give widths 1, 5, 10 .. 40.
    void widthKey(int key);

    Tool tool() const;
    // Presses that tool's button, as a click on it does (none: no tool).
    void chooseTool(Tool tool);
    // The exclusive tool pressed (the magnifier aside); None when none is.
    Tool pressedTool() const { return m_pressedTool < 0 ? Tool::None : Tool(m_pressedTool); }

signals:
    // "Cambiar un color por otro, en un área."
    void colourChangeRequested();
    void copyRequested();
    void cutRequested();
    void pasteRequested();
    void mirrorRequested(bool horizontal);
    void statisticsRequested();
    // The "Lupa" button raised: the magnifier goes off.
    void magnifierSwitchedOff();
    void pasteOverChanged(bool on);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<QWidget*> m_groups;
    Arrangement m_arrangement = Arrangement::Row;
    QWidget* buildTools();
    QWidget* buildLineOptions();
    QWidget* buildToggles();
    QWidget* buildSliders();
    QWidget* buildAreaButtons();
    void choose(int tool, bool buttonToggledItself);
    void toolPressed(int tool);
    void magnifierPressed();
    void showWidth(int width);
    void chooseStyle(LineStyle style);

    PaintSession& m_session;
    std::array<QToolButton*, ToolCount> m_toolButtons{};
    int m_pressedTool = -1;
    QSlider* m_widthSlider = nullptr;
    QLabel* m_widthLabel = nullptr;
    QToolButton* m_fillToggle = nullptr;
    QToolButton* m_joinToggle = nullptr;
    QToolButton* m_rainbowToggle = nullptr;
    QToolButton* m_fadeToggle = nullptr;
    QCheckBox* m_pasteOverBox = nullptr;
};

} // namespace lumisona::draw
