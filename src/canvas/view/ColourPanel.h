#pragma once

#include "canvas/ColourSelection.h"

#include <QWidget>

class QFrame;
class QLabel;
class QSlider;

namespace lumisona::canvas {

// The main window's colour controls: the sliders "Canal MIDI  (Hue)", "Velocidad de
// ataque (brillo)" and "Saturación del Color. No influye en el sonido.", the numbers
// beside them and the swatch of the current colour. The rules are ColourSelection's.
class ColourPanel : public QWidget {
    Q_OBJECT
public:
    explicit ColourPanel(QWidget* parent = nullptr);

    const ColourSelection& selection() const { return m_selection; }
    // The score's colour rules, which the current colour is read with.
    void readColoursWith(const colour::ColourRules* rules) { m_selection.rules = rules; }

    // The program's start (see ColourSelection::startUp).
    void startUp();
    void setSaturationMinimum(int minimum);
    // The saturation and velocity sliders rest while the canvas plays.
    void setSlidersEnabled(bool enabled);
    // What the chosen colour's channel plays ("41 Violin"), shown under the sliders as
    // "Color 7 — 41 Violin"; empty: the channel plays nothing chosen.
    void setInstrument(const QString& instrument);
    // Moves asked for by painting: a rainbow step, a fade step, a picked colour.
    void chooseChannel(int channel);
    void chooseVelocity(int velocityPosition);
    void pickColour(std::uint32_t colour);

signals:
    // After every change of the current colour (pen, brush and magnifier follow it).
    void colourChanged(std::uint32_t colour);
    // The user moved a slider: the keyboard focus goes back to the tempo slider.
    void sliderReleasedFocus();
    // The swatch pressed at height y (its sound test), and released.
    void swatchPressed(int y);
    void swatchReleased();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readSliders();
    void showInstrument();
    void showState();
    void sliderMoved(void (ColourSelection::*rule)());

    ColourSelection m_selection;
    QSlider* m_channelSlider = nullptr;
    QSlider* m_velocitySlider = nullptr;
    QSlider* m_saturationSlider = nullptr;
    QLabel* m_channelLabel = nullptr;
    QLabel* m_velocityLabel = nullptr;
    QLabel* m_saturationLabel = nullptr;
    QLabel* m_instrumentLabel = nullptr;
    QString m_instrument;
    QFrame* m_swatch = nullptr;
};

} // namespace lumisona::canvas
