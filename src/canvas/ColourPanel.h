#pragma once

#include "canvas/ColourSelection.h"

#include <QWidget>

#include <functional>

class QLabel;
class QSlider;
class QFrame;

// The main window's colour controls: the sliders "Canal MIDI  (Hue)", "Velocidad de
// ataque (brillo)" and "Saturación del Color. No influye en el sonido.", their labels and
// the swatch Panel16. The handlers run when the user moves a slider; code that moves a
// slider blocks its signals and runs the handlers itself where the program says so.
class ColourPanel : public QWidget {
    Q_OBJECT
public:
    explicit ColourPanel(QWidget* parent = nullptr);

    ColourSelection& selection() { return m_selection; }
    const ColourSelection& selection() const { return m_selection; }

    void UpdateColor();
    void ChanneltbChange();
    void VelocityChange();
    void SaturationChange();
    void setSaturationMinimum(int minimum);

    QSlider* Channeltb = nullptr;
    QSlider* Velocity = nullptr;
    QSlider* Saturation = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label13 = nullptr;
    QFrame* Panel16 = nullptr;

    // Where the keyboard focus goes after a colour change (the tempo slider).
    std::function<void()> focusTempo;
    // Told after every change of the current colour (pen, brush, magnifier follow it).
    std::function<void(std::uint32_t)> colourChanged;

private:
    void readSliders();
    void showState();

    ColourSelection m_selection;
};
