/*
 * Builds the colour controls: channel, velocity and saturation sliders, a number label beside each
 * and a swatch spanning the three grid rows. Every slider move runs the same sequence. readSliders
 * copies the positions into the selection. The selection's matching handler recomputes. showState
 * writes the results back to the sliders, labels and swatch and tells colourChanged. The slider
 * handlers then hand focus on through focusTempo. The selection is the state all these steps
 * share, and the panel only reads and shows it.
 */
#include "canvas/ColourPanel.h"

#include "canvas/ScoreCanvas.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

namespace {

QSlider* makeSlider(const char* name, int max, int position, const QString& hint, QWidget* parent)
{
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(0, max);
    s->setValue(position);
    s->setToolTip(hint);
    s->setMinimumWidth(160);
    return s;
}

QLabel* makeValueLabel(const char* name, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setMinimumWidth(28);
    return l;
}

} // namespace

ColourPanel::ColourPanel(QWidget* parent) : QWidget(parent)
{
    // A page step of 1 makes a click on the track move one channel at a time.
    Channeltb = makeSlider("Channeltb", ColourSelection::ChannelMax, 0, QStringLiteral("Canal MIDI  (Hue)"), this);
    Channeltb->setPageStep(1);
    Velocity = makeSlider("Velocity", ColourSelection::VelocityMax, 100,
                          QStringLiteral("Velocidad de ataque (brillo)"), this);
    Saturation = makeSlider("Saturation", ColourSelection::SaturationMax, 100,
                            QStringLiteral("Saturación del Color. No influye en el sonido."), this);
    Label2 = makeValueLabel("Label2", this);
    Label6 = makeValueLabel("Label6", this);
    Label13 = makeValueLabel("Label13", this);
    Panel16 = new QFrame(this);
    Panel16->setObjectName(QStringLiteral("Panel16"));
    Panel16->setToolTip(QStringLiteral("Pruebe el sonido del color, con un click"));
    Panel16->setFrameShape(QFrame::Panel);
    Panel16->setFrameShadow(QFrame::Sunken);
    Panel16->setFixedSize(48, 48);
    Panel16->setAutoFillBackground(true);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Color:"), this), 0, 0);
    grid->addWidget(Label2, 0, 1);
    grid->addWidget(Channeltb, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Brillo:"), this), 1, 0);
    grid->addWidget(Label6, 1, 1);
    grid->addWidget(Velocity, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Sat:"), this), 2, 0);
    grid->addWidget(Label13, 2, 1);
    grid->addWidget(Saturation, 2, 2);
    grid->addWidget(Panel16, 0, 3, 3, 1, Qt::AlignCenter);

    connect(Channeltb, &QSlider::valueChanged, this, [this] { ChanneltbChange(); });
    connect(Velocity, &QSlider::valueChanged, this, [this] { VelocityChange(); });
    connect(Saturation, &QSlider::valueChanged, this, [this] { SaturationChange(); });
    // Gives the selection the sliders' starting positions (channel 0, velocity 100, saturation
    // 100) before any handler has run.
    readSliders();
}

void ColourPanel::readSliders()
{
    m_selection.channelPosition = Channeltb->value();
    m_selection.velocityPosition = Velocity->value();
    m_selection.saturationPosition = Saturation->value();
    // The slider's floor travels with the positions, so the selection sees the same minimum the
    // slider enforces.
    m_selection.saturationMinimum = Saturation->minimum();
}

void ColourPanel::showState()
{
    // Without the blockers, setValue would emit valueChanged and run the handlers again from
    // inside a handler. The channel slider is not written back.
    const QSignalBlocker b1(Velocity);
    const QSignalBlocker b2(Saturation);
    Velocity->setValue(m_selection.velocityPosition);
    Saturation->setValue(m_selection.saturationPosition);
    Label2->setText(QString::number(m_selection.label2));
    Label6->setText(QString::number(m_selection.label6));
    Label13->setText(QString::number(m_selection.label13));
    QPalette pal = Panel16->palette();
    pal.setColor(QPalette::Window, QColor(ScoreCanvas::toRgb(m_selection.CurrentColour)));
    Panel16->setPalette(pal);
    // Both callbacks are optional. When one is unset, only the panel itself shows the change.
    if (colourChanged)
        colourChanged(m_selection.CurrentColour);
}

// Uses the same read, recompute and show order as the slider handlers, but it leaves keyboard
// focus where it is.
void ColourPanel::UpdateColor()
{
    readSliders();
    m_selection.UpdateColor();
    showState();
}

void ColourPanel::ChanneltbChange()
{
    readSliders();
    m_selection.ChanneltbChange();
    showState();
    // Focus is handed on only after the panel shows the new state.
    if (focusTempo)
        focusTempo();
}

void ColourPanel::VelocityChange()
{
    readSliders();
    m_selection.VelocityChange();
    showState();
    if (focusTempo)
        focusTempo();
}

void ColourPanel::SaturationChange()
{
    readSliders();
    m_selection.SaturationChange();
    showState();
    if (focusTempo)
        focusTempo();
}

void ColourPanel::setSaturationMinimum(int minimum)
{
    // Raising the minimum moves a lower value up to it. With signals blocked, that move runs no
    // handler, and readSliders picks up the new position without recomputing the colour.
    const QSignalBlocker block(Saturation);
    Saturation->setMinimum(minimum);
    readSliders();
}
