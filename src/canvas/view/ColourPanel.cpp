/*
 * Builds a panel of three sliders (channel, velocity, saturation) with number labels, a colour
 * swatch and an instrument line, and keeps them in step with a ColourSelection. Every change
 * follows the same order: the slider positions are read into the selection, one of its rules is
 * applied, and showState writes the resulting positions and numbers back and emits colourChanged.
 * Sliders set from code are signal-blocked, so that order is not started again from inside itself.
 */
#include "canvas/view/ColourPanel.h"

#include "core/ColourValue.h"
#include "ui/Accessible.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QSlider>

namespace lumisona::canvas {

namespace {

QSlider* makeSlider(const char* name, int max, int position, const QString& spokenName, const QString& hint,
                    QWidget* parent)
{
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(0, max);
    s->setValue(position);
    ui::accessible::describe(s, spokenName, hint);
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

void ColourPanel::setInstrument(const QString& instrument)
{
    m_instrument = instrument;
    showInstrument();
}

void ColourPanel::showInstrument()
{
    if (!m_instrumentLabel)
        return;
    // With no instrument the line is blank; otherwise it reads "Color", the channel number and the
    // instrument.
    m_instrumentLabel->setText(m_instrument.isEmpty()
                                   ? QString()
                                   : QStringLiteral("Color %1 — %2").arg(m_selection.channelNumber).arg(m_instrument));
}

ColourPanel::ColourPanel(QWidget* parent) : QWidget(parent)
{
    m_channelSlider = makeSlider("channelSlider", ColourSelection::ChannelMax, 0, QStringLiteral("Canal MIDI"),
                                 QStringLiteral("Canal MIDI  (Hue)"), this);
    // A page step of 1 makes a click on the track move one channel.
    m_channelSlider->setPageStep(1);
    m_velocitySlider =
        makeSlider("velocitySlider", ColourSelection::VelocityMax, 100, QStringLiteral("Velocidad de ataque"),
                   QStringLiteral("Velocidad de ataque (brillo)"), this);
    m_saturationSlider =
        makeSlider("saturationSlider", ColourSelection::SaturationMax, 100, QStringLiteral("Saturación"),
                   QStringLiteral("Saturación del Color. No influye en el sonido."), this);
    m_channelLabel = makeValueLabel("channelLabel", this);
    m_velocityLabel = makeValueLabel("velocityLabel", this);
    m_saturationLabel = makeValueLabel("saturationLabel", this);
    m_swatch = new QFrame(this);
    m_swatch->setObjectName(QStringLiteral("colourSwatch"));
    m_swatch->setToolTip(QStringLiteral("Pruebe el sonido del color, con un click"));
    m_swatch->setAccessibleName(QStringLiteral("Color actual"));
    m_swatch->setFrameShape(QFrame::Panel);
    m_swatch->setFrameShadow(QFrame::Sunken);
    m_swatch->setFixedSize(48, 48);
    m_swatch->setAutoFillBackground(true);
    // The filter catches presses and releases on the swatch.
    m_swatch->installEventFilter(this);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Color:"), this), 0, 0);
    grid->addWidget(m_channelLabel, 0, 1);
    grid->addWidget(m_channelSlider, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Brillo:"), this), 1, 0);
    grid->addWidget(m_velocityLabel, 1, 1);
    grid->addWidget(m_velocitySlider, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Sat:"), this), 2, 0);
    grid->addWidget(m_saturationLabel, 2, 1);
    grid->addWidget(m_saturationSlider, 2, 2);
    // The swatch spans the three slider rows.
    grid->addWidget(m_swatch, 0, 3, 3, 1, Qt::AlignCenter);
    m_instrumentLabel = new QLabel(this);
    m_instrumentLabel->setObjectName(QStringLiteral("instrumentLabel"));
    // Its own line under the sliders, which keep their spacing.
    m_instrumentLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    grid->addWidget(m_instrumentLabel, 3, 0, 1, 4);
    // Only the slider rows stretch; the instrument row keeps a fixed height.
    for (int row = 0; row < 3; ++row)
        grid->setRowStretch(row, 1);

    connect(m_channelSlider, &QSlider::valueChanged, this, [this] { sliderMoved(&ColourSelection::applyChannel); });
    connect(m_velocitySlider, &QSlider::valueChanged, this, [this] { sliderMoved(&ColourSelection::applyVelocity); });
    connect(m_saturationSlider, &QSlider::valueChanged, this,
            [this] { sliderMoved(&ColourSelection::applySaturation); });
    // The selection starts from the sliders' initial positions.
    readSliders();
}

bool ColourPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_swatch && event->type() == QEvent::MouseButtonPress) {
        // The press reports its height within the swatch and is consumed.
        emit swatchPressed(int(static_cast<QMouseEvent*>(event)->position().y()));
        return true;
    }
    if (watched == m_swatch && event->type() == QEvent::MouseButtonRelease) {
        emit swatchReleased();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ColourPanel::readSliders()
{
    m_selection.channelPosition = m_channelSlider->value();
    m_selection.velocityPosition = m_velocitySlider->value();
    m_selection.saturationPosition = m_saturationSlider->value();
    // The minimum is copied too, since setSaturationMinimum can raise it.
    m_selection.saturationMinimum = m_saturationSlider->minimum();
}

void ColourPanel::showState()
{
    // The rule may change these positions; without blocking, writing them back would start
    // sliderMoved again.
    const QSignalBlocker b1(m_velocitySlider);
    const QSignalBlocker b2(m_saturationSlider);
    m_velocitySlider->setValue(m_selection.velocityPosition);
    m_saturationSlider->setValue(m_selection.saturationPosition);
    m_channelLabel->setText(QString::number(m_selection.channelNumber));
    showInstrument();
    m_velocityLabel->setText(QString::number(m_selection.velocityNumber));
    m_saturationLabel->setText(QString::number(m_selection.saturationNumber));
    QPalette pal = m_swatch->palette();
    // The swatch shows the selection's current colour through its window role.
    pal.setColor(QPalette::Window, QColor(core::colourvalue::toRgb(m_selection.currentColour)));
    m_swatch->setPalette(pal);
    emit colourChanged(m_selection.currentColour);
}

void ColourPanel::sliderMoved(void (ColourSelection::*rule)())
{
    // Positions must be read before the rule runs, since the rule works on them.
    readSliders();
    (m_selection.*rule)();
    showState();
    emit sliderReleasedFocus();
}

void ColourPanel::startUp()
{
    readSliders();
    m_selection.startUp();
    showState();
}

void ColourPanel::chooseChannel(int channel)
{
    {
        // Blocked so sliderMoved does not run; the channel rule is applied once below.
        const QSignalBlocker block(m_channelSlider);
        m_channelSlider->setValue(channel);
    }
    readSliders();
    m_selection.applyChannel();
    showState();
}

void ColourPanel::chooseVelocity(int velocityPosition)
{
    {
        const QSignalBlocker block(m_velocitySlider);
        m_velocitySlider->setValue(velocityPosition);
    }
    readSliders();
    m_selection.applyVelocity();
    showState();
}

void ColourPanel::pickColour(std::uint32_t colour)
{
    readSliders();
    // The selection works out the channel position from the colour, and the channel slider is then
    // moved quietly to it.
    m_selection.pickColour(colour);
    const QSignalBlocker block(m_channelSlider);
    m_channelSlider->setValue(m_selection.channelPosition);
    showState();
}

void ColourPanel::setSlidersEnabled(bool enabled)
{
    // The channel slider stays enabled.
    m_saturationSlider->setEnabled(enabled);
    m_velocitySlider->setEnabled(enabled);
}

void ColourPanel::setSaturationMinimum(int minimum)
{
    const QSignalBlocker block(m_saturationSlider);
    m_saturationSlider->setMinimum(minimum);
    // Raising the minimum can also raise the slider's value, so the positions are read again;
    // nothing is shown and no colourChanged is emitted.
    readSliders();
}

} // namespace lumisona::canvas
