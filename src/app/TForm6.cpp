/*
 * Builds the application-modal preferences dialog from group boxes in three columns and keeps its
 * controls in step with the rest of the program. Other windows learn of changes only through the
 * std::function hooks it calls, such as positionLabelTimer, saturationMinimum, gridChanged and
 * shownChanged. The anti-colour channel is the exception and goes straight to the colour model.
 * applySettings fills the controls from a SettingsValues record with some signals blocked, and
 * collectSettings reads every control back into the same fields. The polyphony text box and its
 * up-down button mirror each other through m_polyphonyLimit, and the top position 65 means no
 * limit.
 */
#include "app/TForm6.h"

#include "app/Messages.h"
#include "app/SettingsValues.h"
#include "app/UpDown.h"
#include "colour/ColourModel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

constexpr int PolyphonyMax = 65;      // the up-down's top position, shown as "inf"
// The limit stored in place of 65 when the up-down reaches PolyphonyMax.
constexpr int PolyphonyUnlimited = 128;
// The top slider position for the message lifetime; positions 1 to 10 are seconds, and this one
// stops the hiding timer.
constexpr int LifetimeInfinite = 11;

QCheckBox* checkBox(const char* name, const QString& caption, bool checked, QWidget* parent,
                    const QString& hint = {})
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    c->setChecked(checked);
    if (!hint.isEmpty())
        c->setToolTip(hint);
    return c;
}

// Radio ids equal their list positions, so checkedId, checkRadio and the SettingsValues fields all
// use the same index; checked selects the starting button.
QButtonGroup* radioGroup(const char* name, QGroupBox* box, const QStringList& items, int checked)
{
    auto* group = new QButtonGroup(box);
    group->setObjectName(QLatin1String(name));
    auto* layout = new QVBoxLayout(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* r = new QRadioButton(items[i], box);
        group->addButton(r, i);
        layout->addWidget(r);
    }
    group->button(checked)->setChecked(true);
    return group;
}

QLineEdit* lineEdit(const char* name, const QString& text, QWidget* parent, const QString& hint = {})
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QLatin1String(name));
    if (!hint.isEmpty())
        e->setToolTip(hint);
    return e;
}

// An index with no matching button leaves the current choice as it is.
void checkRadio(QButtonGroup* group, int index)
{
    if (QAbstractButton* b = group->button(index))
        b->setChecked(true);
}

} // namespace

// CustomizeWindowHint with only WindowTitleHint gives a title bar without a close button; together
// with the empty reject, OK is the only way out.
TForm6::TForm6(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("Preferencias"));
    // Application-modal, so other windows take no input while it is shown; the main window also
    // disables itself through shownChanged.
    setWindowModality(Qt::ApplicationModal);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setSpacing(4);
    auto* left = new QVBoxLayout;
    left->addWidget(buildScrollGroup());
    left->addWidget(buildMidiFileGroup());
    left->addWidget(buildPasteGroup());
    left->addWidget(buildSoundingGroup());
    left->addStretch();
    auto* middle = new QVBoxLayout;
    middle->addWidget(buildDisplayGroup());
    middle->addWidget(buildRecordingGroup());
    middle->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(buildColourGroup());
    right->addWidget(buildDirectoryGroup());
    right->addStretch();
    grid->addLayout(left, 0, 0);
    grid->addLayout(middle, 0, 1);
    grid->addLayout(right, 0, 2);

    CheckBox12 = checkBox("CheckBox12", QStringLiteral("Guardar preferencias al Salir"), true, this);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(CheckBox12);
    bottom->addStretch();
    // Two labels are created hidden and disabled and are never added to a layout.
    for (const char* hiddenLabel : {"blanco al", "imprimir"}) {
        auto* l = new QLabel(QString::fromUtf8(hiddenLabel), this);
        l->setEnabled(false);
        l->hide();
    }
    bottom->addWidget(Button1);
    grid->addLayout(bottom, 1, 0, 1, 3);

    // A fixed dialog, as small as its texts allow in the desktop's font.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // The connections come after every build function because each one needs its widget to exist.
    connect(Button1, &QPushButton::clicked, this, &TForm6::Button1Click);
    connect(UpDown1, &UpDown::clicked, this, &TForm6::UpDown1Click);
    // textEdited fires only when the user types, not on setText, so UpDown1Click and
    // showPolyphonyPosition can rewrite the box without reentering Edit1Change.
    connect(Edit1, &QLineEdit::textEdited, this, &TForm6::Edit1Change);
    connect(TrackBar1, &QSlider::valueChanged, this, &TForm6::TrackBar1Change);
    connect(SpinEdit1, &QSpinBox::valueChanged, this, &TForm6::SpinEdit1Change);
    // CheckBox2 and CheckBox4 use clicked, which a programmatic setChecked does not emit;
    // CheckBox7 uses toggled, so applySettings blocks it and calls CheckBox7Click itself.
    connect(CheckBox2, &QCheckBox::clicked, this, &TForm6::CheckBox2Click);
    connect(CheckBox7, &QCheckBox::toggled, this, &TForm6::CheckBox7Click);
    connect(CheckBox4, &QCheckBox::clicked, this, &TForm6::CheckBox4Click);
}

QGroupBox* TForm6::buildScrollGroup()
{
    auto* box = new QGroupBox(this);
    auto* layout = new QVBoxLayout(box);
    CheckBox6 = checkBox("CheckBox6", QStringLiteral("Desplazar ventana cuando"), true, box,
                         QStringLiteral("Cuando se pasa del tamaño de imagen, ésta se agrandará"));
    layout->addWidget(CheckBox6);
    layout->addWidget(new QLabel(QStringLiteral("dibuja fuera de la imagen."), box));
    return box;
}

QGroupBox* TForm6::buildMidiFileGroup()
{
    auto* box = new QGroupBox(QStringLiteral("Al abrir un archivo MIDI..."), this);
    auto* layout = new QVBoxLayout(box);
    CheckBox1 = checkBox("CheckBox1", QStringLiteral("Ignorar canales 11 .. 16,"), false, box,
                         QStringLiteral("A veces un Archivo MIDI tiene Canales repetidos, Para ignorarlos, active "
                                        "este opción."));
    layout->addWidget(CheckBox1);
    layout->addWidget(new QLabel(QStringLiteral("Canales Basic MIDI,"), box));
    layout->addWidget(new QLabel(QStringLiteral("para Sintesis FM (OPL3)"), box));
    return box;
}

QGroupBox* TForm6::buildPasteGroup()
{
    auto* box = new QGroupBox(QStringLiteral("Donde Pegar"), this);
    RadioGroup1 = radioGroup("RadioGroup1", box,
                             {QStringLiteral("Puntero de Posicion"), QStringLiteral("Posicion de la ventana")}, 1);
    return box;
}

QGroupBox* TForm6::buildSoundingGroup()
{
    auto* box = new QGroupBox(QStringLiteral("Tocar notas cuando..."), this);
    auto* layout = new QVBoxLayout(box);
    CheckBox7 = checkBox("CheckBox7", QStringLiteral("Dibuja"), true, box);
    CheckBox10 = checkBox("CheckBox10", QStringLiteral("Usa la lupa"), false, box);
    CheckBox9 = checkBox("CheckBox9", QStringLiteral("Selecciona un area"), false, box);
    CheckBox8 = checkBox("CheckBox8", QStringLiteral("Dibuja con la lupa"), false, box);
    for (QCheckBox* c : {CheckBox7, CheckBox10, CheckBox9, CheckBox8})
        layout->addWidget(c);
    return box;
}

QGroupBox* TForm6::buildDisplayGroup()
{
    auto* box = new QGroupBox(this);
    auto* layout = new QVBoxLayout(box);
    CheckBox11 = checkBox("CheckBox11", QStringLiteral("Mostrar Nota"), true, box);
    CheckBox3 = checkBox("CheckBox3", QStringLiteral("Mostrar Posicion Horizontal"), false, box);
    CheckBox4 = checkBox("CheckBox4", QStringLiteral("Mostrar Cuadriculado en la Lupa"), false, box);
    for (QCheckBox* c : {CheckBox11, CheckBox3, CheckBox4})
        layout->addWidget(c);
    layout->addWidget(new QLabel(QStringLiteral("Tiempo de vida del mensaje de posición"), box));
    TrackBar1 = new QSlider(Qt::Horizontal, box);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    // A range of 1 to LifetimeInfinite with page step 1 makes each tick one whole position, which
    // TrackBar1Change turns into seconds.
    TrackBar1->setRange(1, LifetimeInfinite);
    TrackBar1->setValue(1);
    TrackBar1->setPageStep(1);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    TrackBar1->setTickInterval(1);
    layout->addWidget(TrackBar1);
    auto* marks = new QHBoxLayout;
    marks->addWidget(new QLabel(QStringLiteral("1 seg"), box));
    marks->addStretch();
    marks->addWidget(new QLabel(QStringLiteral("10 seg"), box));
    marks->addWidget(new QLabel(QStringLiteral("infinito"), box));
    layout->addLayout(marks);
    return box;
}

QGroupBox* TForm6::buildColourGroup()
{
    auto* box = new QGroupBox(this);
    auto* layout = new QVBoxLayout(box);

    auto* rainbow = new QGroupBox(QStringLiteral("Arco Iris:"), box);
    rainbow->setToolTip(QStringLiteral("Manera en que cambia el Canal"));
    RadioGroup2 = radioGroup("RadioGroup2", rainbow,
                             {QStringLiteral("Aleatorio"), QStringLiteral("Sequencial"), QStringLiteral("Ping - Pong")}, 1);
    layout->addWidget(rainbow);

    const QString polyHint = QStringLiteral("Maximo de notas enviadas al Sintetizador en un instante.");
    auto* polyRow = new QHBoxLayout;
    auto* polyLabel = new QLabel(QStringLiteral("Polifonía"), box);
    polyLabel->setToolTip(polyHint);
    Edit1 = lineEdit("Edit1", QStringLiteral("32"), box, polyHint);
    Edit1->setMaximumWidth(40);
    // The up-down runs from 1 to PolyphonyMax and starts at 32, matching the text box's starting
    // 32.
    UpDown1 = new UpDown(1, PolyphonyMax, 32, box);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    UpDown1->setToolTip(polyHint);
    polyRow->addWidget(polyLabel);
    polyRow->addWidget(Edit1);
    polyRow->addWidget(UpDown1);
    polyRow->addStretch();
    layout->addLayout(polyRow);

    const QString antiHint = QStringLiteral("Anti color = tonos negro-grises-blanco.");
    auto* antiRow = new QHBoxLayout;
    auto* antiLabel = new QLabel(QStringLiteral("Canal para anti-colores "), box);
    antiLabel->setToolTip(antiHint);
    SpinEdit1 = new QSpinBox(box);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setRange(1, 16);
    SpinEdit1->setValue(16);
    SpinEdit1->setToolTip(antiHint);
    // Changed with the arrows only, never by typing.
    SpinEdit1->findChild<QLineEdit*>()->setReadOnly(true);
    antiRow->addWidget(antiLabel);
    antiRow->addWidget(SpinEdit1);
    antiRow->addStretch();
    layout->addLayout(antiRow);

    CheckBox2 = checkBox("CheckBox2", QStringLiteral("Permitir Saturación = 0"), true, box);
    layout->addWidget(CheckBox2);
    CheckBox5 = checkBox("CheckBox5", QStringLiteral("Usar fondo"), true, box);
    // Kept hidden and disabled, but its state still round-trips through applySettings and
    // collectSettings.
    CheckBox5->setEnabled(false);
    CheckBox5->hide();
    return box;
}

QGroupBox* TForm6::buildRecordingGroup()
{
    auto* box = new QGroupBox(this);
    auto* layout = new QVBoxLayout(box);
    MidiDecode = checkBox("MidiDecode", QStringLiteral("Usar información de Canal MIDI"), false, box,
                          QStringLiteral("Si esta opción está activa, entonces, se decodifica el canal midi al grabar. "
                                         "Sino se usa el canal seleccionado."));
    sendinst = checkBox("sendinst", QStringLiteral("Programar instrumentos"), true, box,
                        QStringLiteral("Programar los instrumentos cada cada vez que apreta el botón \"play\"."));
    layout->addWidget(MidiDecode);
    layout->addWidget(sendinst);
    return box;
}

QGroupBox* TForm6::buildDirectoryGroup()
{
    auto* box = new QGroupBox(this);
    auto* layout = new QVBoxLayout(box);
    const QString midiHint = QStringLiteral("Directorio, donde tiene sus archivos MIDI");
    const QString picHint = QStringLiteral("Directorio, donde tiene sus archivos de dibujos");
    Edit2 = lineEdit("Edit2", {}, box, midiHint);
    Edit3 = lineEdit("Edit3", {}, box, picHint);
    Edit4 = lineEdit("Edit4", QStringLiteral("D:\\"), box);
    layout->addWidget(new QLabel(QStringLiteral("Directorio MIDI"), box));
    layout->addWidget(Edit2);
    layout->addWidget(new QLabel(QStringLiteral("Directorio de Dibujos"), box));
    layout->addWidget(Edit3);
    layout->addWidget(new QLabel(QStringLiteral("Ruta de la Plantillas"), box));
    layout->addWidget(Edit4);
    return box;
}

bool TForm6::allowSaturationZero() const { return CheckBox2->isChecked(); }

// Passes the spin box value, 1 to 16 by its range, straight to the colour model rather than
// through a hook.
void TForm6::SpinEdit1Change() { colour::SetAntiColourChannel(SpinEdit1->value()); }

void TForm6::CheckBox2Click()
{
    // When checked, saturation 0 is allowed and the floor is 0; when unchecked, the colour panel's
    // saturation minimum becomes 6.
    if (saturationMinimum)
        saturationMinimum(CheckBox2->isChecked() ? 0 : 6);
}

void TForm6::TrackBar1Change()
{
    const int position = TrackBar1->value();
    // The position in seconds becomes milliseconds: 3 gives a 3000 ms repeating hide timer, while
    // 11 sets 11000 but stops the timer, so the position label stays shown.
    if (positionLabelTimer)
        positionLabelTimer(position * 1000, position < LifetimeInfinite);
}

void TForm6::UpDown1Click()
{
    const int position = UpDown1->position();
    // The position is stored first; at the top position 65 the box shows inf and the limit becomes
    // 128, while position 20 shows 20 and stores 20.
    m_polyphonyLimit = position;
    if (position == PolyphonyMax) {
        Edit1->setText(QStringLiteral("inf"));
        m_polyphonyLimit = PolyphonyUnlimited;
    } else {
        Edit1->setText(QString::number(position));
    }
}

void TForm6::Edit1Change()
{
    // Typing is skipped while the limit equals PolyphonyMax; an empty box is also ignored, so the
    // user can clear it before typing a new number.
    if (m_polyphonyLimit == PolyphonyMax)
        return;
    const QString text = Edit1->text();
    if (text.isEmpty())
        return;
    bool ok = false;
    // Surrounding spaces are trimmed; text that is not a whole number, such as 4x, shows an error
    // and leaves the limit and the up-down unchanged.
    const int value = text.trimmed().toInt(&ok);
    if (!ok) {
        showMessage(QStringLiteral("Lumisona"), QStringLiteral("'%1' no es un número entero válido.").arg(text),
                    MsgButtons::Ok, 0, MsgIcon::Error);
        return;
    }
    m_polyphonyLimit = value;
    // The typed value goes to the limit and the up-down with no range check here; typing 40 stores
    // 40 and moves the up-down to 40.
    UpDown1->setPosition(value);
}

void TForm6::CheckBox7Click()
{
    // CheckBox10 and CheckBox9 are enabled or disabled together with CheckBox7; CheckBox8 is not
    // affected.
    const bool on = CheckBox7->isChecked();
    CheckBox10->setEnabled(on);
    CheckBox9->setEnabled(on);
}

void TForm6::CheckBox4Click()
{
    // The hook gets no argument, so a listener would need to read CheckBox4 itself to learn the
    // new state.
    if (gridChanged)
        gridChanged();
}

// OK only hides the dialog; the values stay in the controls, and hideEvent reports the change.
void TForm6::Button1Click() { hide(); }

// Only "OK" closes the window; Escape does nothing here.
void TForm6::reject() {}

void TForm6::showPolyphonyPosition()
{
    // Copies the up-down position into the box and the limit without the inf mapping of
    // UpDown1Click, so at position 65 the box shows 65 and the limit is 65.
    Edit1->setText(QString::number(UpDown1->position()));
    m_polyphonyLimit = UpDown1->position();
}

void TForm6::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Reported after the base handler runs; setPreferences wires this hook to disable the main
    // window while the dialog is visible.
    if (shownChanged)
        shownChanged(true);
}

void TForm6::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (shownChanged)
        shownChanged(false);
}

void TForm6::applySettings(const SettingsValues& v)
{
    // Blocking these three keeps the loaded values from reaching the position-label timer, the
    // colour model and CheckBox7Click during the load; the blockers release on return.
    const QSignalBlocker b1(TrackBar1), b2(SpinEdit1), b3(CheckBox7);
    CheckBox12->setChecked(v.savep);
    checkRadio(RadioGroup2, v.rainbowMode);
    TrackBar1->setValue(v.posLive);
    sendinst->setChecked(v.sendInst);
    MidiDecode->setChecked(v.useMidiInfo);
    CheckBox1->setChecked(v.moveScreen);
    CheckBox2->setChecked(v.allowSatZero);
    CheckBox3->setChecked(v.selection);
    CheckBox4->setChecked(v.zoom);
    CheckBox5->setChecked(v.unused);
    CheckBox6->setChecked(v.pnDrawing);
    CheckBox7->setChecked(v.pnDrawingOnZoom);
    CheckBox8->setChecked(v.pnSelecting);
    CheckBox9->setChecked(v.pnUsingZoom);
    CheckBox11->setChecked(v.showPosNum);
    checkRadio(RadioGroup1, v.whereToPaste);
    // m_polyphonyLimit is not set here; showPolyphonyPosition copies the up-down position into
    // both the box and the limit.
    UpDown1->setPosition(v.polifon);
    SpinEdit1->setValue(v.antiColourChannel);
    Edit2->setText(v.midiDir);
    Edit3->setText(v.picDir);
    Edit4->setText(v.templDir);
    // Called by hand because CheckBox7's toggled signal was blocked, so the dependent boxes match
    // the loaded value.
    CheckBox7Click();
}

void TForm6::collectSettings(SettingsValues& v) const
{
    v.savep = CheckBox12->isChecked();
    // checkedId gives -1 when no radio button is checked; otherwise it gives the list position set
    // by radioGroup.
    v.rainbowMode = RadioGroup2->checkedId();
    v.posLive = TrackBar1->value();
    v.sendInst = sendinst->isChecked();
    v.useMidiInfo = MidiDecode->isChecked();
    v.moveScreen = CheckBox1->isChecked();
    v.allowSatZero = CheckBox2->isChecked();
    v.selection = CheckBox3->isChecked();
    v.zoom = CheckBox4->isChecked();
    v.unused = CheckBox5->isChecked();
    v.pnDrawing = CheckBox6->isChecked();
    v.pnDrawingOnZoom = CheckBox7->isChecked();
    v.pnSelecting = CheckBox8->isChecked();
    v.pnUsingZoom = CheckBox9->isChecked();
    v.showPosNum = CheckBox11->isChecked();
    v.whereToPaste = RadioGroup1->checkedId();
    // The up-down position is stored rather than m_polyphonyLimit, so the no-limit choice is saved
    // as 65, not 128.
    v.polifon = UpDown1->position();
    v.antiColourChannel = SpinEdit1->value();
    v.midiDir = Edit2->text();
    v.picDir = Edit3->text();
    v.templDir = Edit4->text();
}
