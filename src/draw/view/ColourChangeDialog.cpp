/*
 * Builds a dialog that rewrites point colours on the canvas. Checkboxes choose which points match
 * (a luminance and/or a MIDI channel) and which properties change. Sliders hold each value, and
 * the matching and new colours are previewed in two sample frames. rule() turns the widgets into a
 * ColourChangeRule. changeNow() applies that rule through changeColours() to the area that m_area
 * returns when pressed, then hides the dialog and emits coloursChanged(). The dialog's event
 * filter plays a sample's colour as a note on the first MIDI port while the mouse is held on it.
 */
#include "draw/view/ColourChangeDialog.h"

#include "colour/ColourModel.h"
#include "core/ColourValue.h"
#include "core/MidiVocabulary.h"
#include "draw/ColourChange.h"
#include "midi/MidiPortBank.h"
#include "ui/Accessible.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>

namespace lumisona::draw {

namespace {

// Makes a 67 x 67 sunken panel for a colour preview. Auto-fill is on so that the Window colour
// that showSamples() puts in its palette is what gets painted.
QFrame* sample(const char* name, const QString& spokenName, const QString& hint, QWidget* parent)
{
    auto* f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    ui::accessible::describe(f, spokenName, hint);
    f->setFrameShape(QFrame::Panel);
    f->setFrameShadow(QFrame::Sunken);
    f->setFixedSize(67, 67);
    f->setAutoFillBackground(true);
    return f;
}

// Makes a named checkbox with its caption, initial state and accessible description.
QCheckBox* box(const char* name, const QString& caption, bool checked, const QString& spokenName, const QString& hint,
               QWidget* parent)
{
    auto* b = new QCheckBox(caption, parent);
    b->setObjectName(QLatin1String(name));
    ui::accessible::describe(b, spokenName, hint);
    b->setChecked(checked);
    return b;
}

} // namespace

// The left half of the grid (columns 0 to 2) holds what to match, and column 3 holds its sample.
// Columns 4 to 6 hold what to set, and column 7 holds the new sample. Row 5 has the scope text and
// the apply button.
ColourChangeDialog::ColourChangeDialog(canvas::ScoreCanvas& canvas, midi::MidiPortBank& ports, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), m_canvas(canvas), m_ports(ports)
{
    setObjectName(QStringLiteral("ColourChangeDialog"));
    setWindowTitle(QStringLiteral("Cambiar caracteristicas"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Cambiar puntos...                        ->"), this), 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Por estos:"), this), 0, 4, 1, 3);

    m_matchLuminance = box("matchLuminanceBox", QStringLiteral("...con esta luminosidad"), false,
                           QStringLiteral("Sólo con esta luminosidad"),
                           QStringLiteral("Cambia sólo los puntos de la luminosidad elegida"), this);
    m_luminance = slider("luminanceSlider", 0, 120, 60, QStringLiteral("Luminosidad"));
    ui::accessible::describe(m_luminance, QStringLiteral("Luminosidad a cambiar"));
    m_matchChannel =
        box("matchChannelBox", QStringLiteral("...con este tono"), true, QStringLiteral("Sólo con este tono"),
            QStringLiteral("Cambia sólo los puntos del canal elegido"), this);
    m_channel = slider("channelSlider", 1, 16, 1, QStringLiteral("Canal MIDI  (Hue)"));
    ui::accessible::describe(m_channel, QStringLiteral("Canal a cambiar"));
    m_setLuminance =
        box("setLuminanceBox", QStringLiteral("Luminosidad"), true, QStringLiteral("Cambiar la luminosidad"),
            QStringLiteral("Da a los puntos la luminosidad nueva"), this);
    m_newLuminance = slider("newLuminanceSlider", 0, 120, 60, QStringLiteral("Luminosidad"));
    ui::accessible::describe(m_newLuminance, QStringLiteral("Luminosidad nueva"));
    m_setChannel = box("setChannelBox", QStringLiteral("Color"), true, QStringLiteral("Cambiar el color"),
                       QStringLiteral("Da a los puntos el canal nuevo"), this);
    m_newChannel = slider("newChannelSlider", 1, 16, 1, QStringLiteral("Canal MIDI  (Hue)"));
    ui::accessible::describe(m_newChannel, QStringLiteral("Canal nuevo"));
    m_leftSample = sample("leftSample", QStringLiteral("Color a cambiar"),
                          QStringLiteral("Suena el color a cambiar mientras lo mantiene pulsado"), this);
    m_rightSample = sample("rightSample", QStringLiteral("Color nuevo"),
                           QStringLiteral("Suena el color nuevo mientras lo mantiene pulsado"), this);

    // Adds a number label beside a slider that follows the slider's value, so the raw 0..120 or
    // 1..16 value is what the user sees.
    auto number = [this](QSlider* s) {
        auto* l = new QLabel(QString::number(s->value()), this);
        l->setMinimumWidth(24);
        connect(s, &QSlider::valueChanged, l, [l](int v) { l->setNum(v); });
        return l;
    };
    grid->addWidget(m_matchLuminance, 1, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("(Intensidad)"), this), 2, 0);
    grid->addWidget(m_luminance, 2, 1);
    grid->addWidget(number(m_luminance), 2, 2);
    grid->addWidget(m_matchChannel, 3, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("(Timbre)"), this), 4, 0);
    grid->addWidget(m_channel, 4, 1);
    grid->addWidget(number(m_channel), 4, 2);
    grid->addWidget(m_leftSample, 1, 3, 4, 1);
    grid->addWidget(m_setLuminance, 1, 4, 1, 2);
    grid->addWidget(m_newLuminance, 2, 5);
    grid->addWidget(number(m_newLuminance), 2, 6);
    grid->addWidget(m_setChannel, 3, 4, 1, 2);
    grid->addWidget(m_newChannel, 4, 5);
    grid->addWidget(number(m_newChannel), 4, 6);
    grid->addWidget(m_rightSample, 1, 7, 4, 1);
    auto* apply = new QPushButton(QStringLiteral("Cambiar ahora"), this);
    apply->setObjectName(QStringLiteral("changeNowButton"));
    ui::accessible::describe(apply, QStringLiteral("Cambiar ahora"),
                             QStringLiteral("Cambia los puntos elegidos del área seleccionada"));
    grid->addWidget(apply, 5, 7);
    m_scope = new QLabel(this);
    m_scope->setObjectName(QStringLiteral("changeScopeLabel"));
    grid->addWidget(m_scope, 5, 0, 1, 7);
    connect(apply, &QPushButton::clicked, this, &ColourChangeDialog::changeNow);
    // Any of the four sliders moving repaints both samples.
    for (QSlider* s : {m_luminance, m_channel, m_newLuminance, m_newChannel})
        connect(s, &QSlider::valueChanged, this, &ColourChangeDialog::showSamples);
    // The filter routes the samples' presses and releases to eventFilter(), which plays them.
    for (QFrame* f : {m_leftSample, m_rightSample})
        f->installEventFilter(this);
    // The sliders were given their values before these connections existed, so the samples are
    // painted once here.
    showSamples();
}

// The value is set after the range so that it is clamped to it; QSlider keeps values inside its
// range.
QSlider* ColourChangeDialog::slider(const char* name, int min, int max, int value, const QString& hint)
{
    auto* s = new QSlider(Qt::Horizontal, this);
    s->setObjectName(QLatin1String(name));
    s->setRange(min, max);
    s->setValue(value);
    s->setToolTip(hint);
    s->setMinimumWidth(100);
    return s;
}

// A value outside the slider's range is clamped by QSlider, so velocity 130 shows as 120. The
// explicit showSamples() repaints even when neither value changed and valueChanged stayed silent.
void ColourChangeDialog::preset(int channel, int velocity)
{
    m_channel->setValue(channel);
    m_luminance->setValue(velocity);
    showSamples();
}

// The luminance sliders run 0..120 and are doubled into the rule, so slider 45 gives luminance 90
// and the rule spans 0..240. Channels pass through as 1..16.
ColourChangeRule ColourChangeDialog::rule() const
{
    ColourChangeRule r;
    r.matchLuminance = m_matchLuminance->isChecked();
    r.luminance = m_luminance->value() * 2;
    r.matchChannel = m_matchChannel->isChecked();
    r.channel = m_channel->value();
    r.setLuminance = m_setLuminance->isChecked();
    r.newLuminance = m_newLuminance->value() * 2;
    r.setChannel = m_setChannel->isChecked();
    r.newChannel = m_newChannel->value();
    return r;
}

// Both samples use the same doubling as rule(), so each preview shows the colour the rule will
// match or write.
void ColourChangeDialog::showSamples()
{
    auto paint = [](QFrame* f, int luminance, int channel) {
        QPalette pal = f->palette();
        pal.setColor(QPalette::Window,
                     QColor(core::colourvalue::toRgb(colour::HlsToColour(luminance, std::uint8_t(channel), 120))));
        f->setPalette(pal);
    };
    paint(m_leftSample, m_luminance->value() * 2, m_channel->value());
    paint(m_rightSample, m_newLuminance->value() * 2, m_newChannel->value());
}

void ColourChangeDialog::setSelectedArea(std::function<QRect()> area)
{
    m_area = std::move(area);
    showScope();
}

void ColourChangeDialog::showScope()
{
    // An unset area function and an empty rectangle both mean the whole drawing.
    const bool selection = m_area && !m_area().isEmpty();
    m_scope->setText(selection ? QStringLiteral("Se cambia el área seleccionada.")
                               : QStringLiteral("Se cambia todo el dibujo."));
}

void ColourChangeDialog::showEvent(QShowEvent* event)
{
    // The text is refreshed on every show, so it reflects the selection at the moment the dialog
    // opens.
    showScope();
    QDialog::showEvent(event);
}

void ColourChangeDialog::changeNow()
{
    // The area function is called now, at the moment of the press; without one, an empty QRect is
    // passed.
    changeColours(m_canvas, rule(), colour::rulesOr(m_colourRules), m_area ? m_area() : QRect());
    // The dialog is hidden before coloursChanged() is emitted, so listeners repaint and snapshot
    // with it already closed.
    hide();
    emit coloursChanged();
}

// A sample sounds its colour on the first output: higher up, higher notes (80 down to 47).
bool ColourChangeDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Only presses and releases on the two sample frames are handled; everything else goes to
    // QDialog.
    auto* frame = qobject_cast<QFrame*>(watched);
    if (frame && (frame == m_leftSample || frame == m_rightSample)) {
        if (event->type() == QEvent::MouseButtonPress) {
            // The note comes from the press height, 80 - y / 2, clamped into MIDI's 0..127; a
            // press at y = 20 gives note 70.
            const int y = int(static_cast<QMouseEvent*>(event)->position().y());
            // The colour is read back from the painted palette and decoded with the score's rules,
            // so the sound follows what the sample shows. The velocity is half the decoded
            // luminance, which takes 0..240 back down to 0..120.
            const QColor c = frame->palette().color(QPalette::Window);
            const colour::NoteColourHls hls =
                colour::DecodeNoteHls(core::colourvalue::fromComponents(std::uint8_t(c.red()), std::uint8_t(c.green()),
                                                                        std::uint8_t(c.blue())),
                                      colour::rulesOr(m_colourRules));
            m_ports.port(0).sendShort(midi::status(midi::NoteOn, hls.channel),
                                      std::uint8_t(std::clamp(80 - y / 2, 0, 127)), std::uint8_t(hls.luminance / 2));
            // The press is consumed so that the frame does nothing further with it.
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            // Releasing anywhere on a sample silences every port, not just the note that was
            // started.
            m_ports.allNotesOff();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace lumisona::draw
