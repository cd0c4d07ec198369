#pragma once

#include "colour/ColourModel.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QSlider;

namespace lumisona::canvas {
class ScoreCanvas;
} // namespace lumisona::canvas

namespace lumisona::midi {
class ChannelSetup;
class MidiPortBank;
} // namespace lumisona::midi

namespace lumisona::draw {

struct ColourChangeRule;

// "Cambiar caracteristicas": reads as a sentence, "Cambiar puntos..." of a luminance
// and/or a tone on the left, "Por estos:" on the right; "Cambiar ahora" applies it to the
// whole canvas. The two samples sound their colour when pressed.
class ColourChangeDialog : public QDialog {
    Q_OBJECT
public:
    ColourChangeDialog(canvas::ScoreCanvas& canvas, midi::MidiPortBank& ports, QWidget* parent = nullptr);

    // The palette opens the dialog with the current channel (1..16) and velocity (0..120).
    void preset(int channel, int velocity);
    ColourChangeRule rule() const;
    // The selected area the change applies to, as it is when "Cambiar ahora" is pressed;
    // empty: the whole canvas.
    void setSelectedArea(std::function<QRect()> area);
    // The selection changed while the window is open: it says again what it changes.
    void showScope();

signals:
    // Points changed: the canvas wants a repaint and an undo snapshot.
    void coloursChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

public:
    // The score's colour rules, which the canvas's colours are read with.
    void readColoursWith(const colour::ColourRules* rules) { m_colourRules = rules; }

private:
    QSlider* slider(const char* name, int min, int max, int value, const QString& hint);
    void showSamples();
    void changeNow();

    canvas::ScoreCanvas& m_canvas;
    midi::MidiPortBank& m_ports;
    const colour::ColourRules* m_colourRules = nullptr;
    QCheckBox* m_matchLuminance = nullptr;
    QSlider* m_luminance = nullptr;
    QCheckBox* m_matchChannel = nullptr;
    QSlider* m_channel = nullptr;
    QCheckBox* m_setLuminance = nullptr;
    QSlider* m_newLuminance = nullptr;
    QCheckBox* m_setChannel = nullptr;
    QSlider* m_newChannel = nullptr;
    QFrame* m_leftSample = nullptr;
    QFrame* m_rightSample = nullptr;
    QLabel* m_scope = nullptr;
    std::function<QRect()> m_area;
};

} // namespace lumisona::draw
