/*
 * Builds the application-modal "Preferencias" dialog from group boxes in three columns, with a
 * bottom row holding "Guardar preferencias al Salir" and OK. applySettings fills the widgets from
 * SettingsValues and collectSettings copies them back; the getters read the widgets directly, with
 * m_polyphonyLimit the only value kept apart from them. Widget changes reach the rest of the
 * program as signals: painting preferences, polyphony limit, saturation minimum, position-label
 * lifetime, synth gain, input channel and instrument programming. The anti-colour channel instead
 * goes straight to colour::SetAntiColourChannel. Because applySettings silences some widgets,
 * announceLoadedState is what sends their values out after a load.
 */
#include "app/PreferencesDialog.h"

#include "colour/ColourModel.h"
#include "core/Messages.h"
#include "core/SettingsValues.h"
#include "midi/InstrumentNames.h"
#include "pictures/TemplateFolder.h"
#include "ui/Accessible.h"
#include "ui/UpDown.h"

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

// Besides showing "inf" there, polyphonyStepped sends PolyphonyUnlimited rather than 65 as the
// limit at this position.
constexpr int PolyphonyMax = 65; // the up-down's top position, shown as "inf"
// The limit emitted when the up-down stands at PolyphonyMax.
constexpr int PolyphonyUnlimited = 128;
// Top position of the lifetime slider. applyPositionLifetime sends its second argument false only
// here: position 3 gives 3000 ms and true, position 11 gives 11000 ms and false.
constexpr int LifetimeInfinite = 11;

// spokenName: what a screen reader calls the box; hint: its tooltip.
QCheckBox* checkBox(const char* name, const QString& caption, bool checked, QWidget* parent, const QString& spokenName,
                    const QString& hint)
{
    // Owned by the given parent through Qt's object tree, like every widget built in this file.
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    c->setChecked(checked);
    accessible::describe(c, spokenName, hint);
    return c;
}

// One radio button of a group: its object name, caption, spoken name and tooltip.
struct Choice {
    const char* name;
    QString caption;
    QString spokenName;
    QString hint;
};

// Each button's id is its index in items, so checkedId() returns that index. A new QVBoxLayout is
// installed on box, so box must not already have one. checked must be an index within items.
QButtonGroup* radioGroup(const char* name, QGroupBox* box, const QList<Choice>& items, int checked)
{
    auto* group = new QButtonGroup(box);
    group->setObjectName(QLatin1String(name));
    auto* layout = new QVBoxLayout(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* r = new QRadioButton(items[i].caption, box);
        r->setObjectName(QLatin1String(items[i].name));
        accessible::describe(r, items[i].spokenName, items[i].hint);
        group->addButton(r, i);
        layout->addWidget(r);
    }
    group->button(checked)->setChecked(true);
    return group;
}

// A tooltip is set only when a hint is given; callers without one get a bare edit.
QLineEdit* lineEdit(const char* name, const QString& text, QWidget* parent, const QString& hint = {})
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QLatin1String(name));
    if (!hint.isEmpty())
        e->setToolTip(hint);
    return e;
}

// Unlike radioGroup, an index with no button, such as a stored id outside the group, leaves the
// current choice as it is.
void checkRadio(QButtonGroup* group, int index)
{
    if (QAbstractButton* b = group->button(index))
        b->setChecked(true);
}

} // namespace

// CustomizeWindowHint with only WindowTitleHint gives a title bar without the usual close and size
// buttons, so OK is the way out.
PreferencesDialog::PreferencesDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("PreferencesDialog"));
    setWindowTitle(QStringLiteral("Preferencias"));
    setWindowModality(Qt::ApplicationModal);

    // Three columns of groups on row 0; row 1 spans all three columns for the bottom buttons.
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

    // Its state is stored and restored by applySettings and collectSettings with the other values.
    m_saveOnExitBox = checkBox("saveOnExitBox", QStringLiteral("Guardar preferencias al Salir"), true, this,
                               QStringLiteral("Guardar preferencias al salir"),
                               QStringLiteral("Guarda estas preferencias cuando se cierra el programa"));
    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    accessible::describe(m_okButton, QStringLiteral("OK"), QStringLiteral("Cierra las preferencias (Intro)"));
    m_okButton->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_saveOnExitBox);
    bottom->addStretch();
    // Two labels parented to the dialog but kept out of every layout, disabled and hidden, so they
    // take no room.
    for (const char* hiddenLabel : {"blanco al", "imprimir"}) {
        auto* l = new QLabel(QString::fromUtf8(hiddenLabel), this);
        l->setEnabled(false);
        l->hide();
    }
    bottom->addWidget(m_okButton);
    grid->addLayout(bottom, 1, 0, 1, 3);

    // A fixed dialog, as small as its texts allow in the desktop's font.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // OK only hides the dialog, so it and its widget states survive for the next show; hideEvent
    // then emits shownChanged(false).
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::hide);
    // These connections need the widgets created by the build functions above, so they must come
    // after them.
    connect(m_polyphonyUpDown, &UpDown::clicked, this, &PreferencesDialog::polyphonyStepped);
    connect(m_polyphonyEdit, &QLineEdit::textEdited, this, &PreferencesDialog::polyphonyTyped);
    connect(m_positionLifetimeSlider, &QSlider::valueChanged, this, &PreferencesDialog::applyPositionLifetime);
    connect(m_antiColourChannelSpin, &QSpinBox::valueChanged, this, &PreferencesDialog::applyAntiColourChannel);
    connect(m_synthGainSpin, &QSpinBox::valueChanged, this, &PreferencesDialog::synthGainChanged);
    // clicked, unlike toggled, fires only on a user click, not on setChecked in applySettings.
    // After a load, announceLoadedState sends the saturation floor.
    connect(m_allowSaturationZeroBox, &QCheckBox::clicked, this, &PreferencesDialog::applySaturationFloor);
    // m_soundWhileDrawingBox is blocked while settings load, so applySettings calls
    // enableSoundBoxes itself at the end.
    connect(m_soundWhileDrawingBox, &QCheckBox::toggled, this, &PreferencesDialog::enableSoundBoxes);
    connect(m_magnifierGridBox, &QCheckBox::clicked, this, &PreferencesDialog::magnifierGridChanged);
    connect(m_programInstrumentsBox, &QCheckBox::toggled, this, &PreferencesDialog::programInstrumentsChanged);
    // Signal to signal: toggling any of these boxes re-emits paintingPreferencesChanged with no
    // arguments.
    for (QCheckBox* box :
         {m_soundWhileDrawingBox, m_soundWithMagnifierBox, m_soundWhileSelectingBox, m_soundWhileDrawingInMagnifierBox,
          m_scrollWhenDrawingBox, m_showNoteBox, m_showColumnPositionBox})
        connect(box, &QCheckBox::toggled, this, &PreferencesDialog::paintingPreferencesChanged);
    // idToggled fires for the button turned off and for the one turned on, so one change of choice
    // emits paintingPreferencesChanged twice.
    connect(m_rainbowGroup, &QButtonGroup::idToggled, this, &PreferencesDialog::paintingPreferencesChanged);
    connect(m_pastePlaceGroup, &QButtonGroup::idToggled, this, &PreferencesDialog::paintingPreferencesChanged);
}

QGroupBox* PreferencesDialog::buildScrollGroup()
{
    auto* box = new QGroupBox(this);
    auto* layout = new QVBoxLayout(box);
    m_scrollWhenDrawingBox = checkBox("scrollWhenDrawingBox", QStringLiteral("Desplazar ventana cuando"), true, box,
                                      QStringLiteral("Desplazar la ventana al dibujar fuera de la imagen"),
                                      QStringLiteral("Cuando se pasa del tamaño de imagen, ésta se agrandará"));
    layout->addWidget(m_scrollWhenDrawingBox);
    // The caption continues in this label below the box, since one check box caption stays on one
    // line.
    layout->addWidget(new QLabel(QStringLiteral("dibuja fuera de la imagen."), box));
    return box;
}

QGroupBox* PreferencesDialog::buildMidiFileGroup()
{
    auto* box = new QGroupBox(QStringLiteral("Al abrir un archivo MIDI..."), this);
    auto* layout = new QVBoxLayout(box);
    m_ignoreChannelsBox =
        checkBox("ignoreChannelsBox", QStringLiteral("Ignorar canales 11 .. 16,"), false, box,
                 QStringLiteral("Ignorar canales 11 a 16"),
                 QStringLiteral("A veces un Archivo MIDI tiene Canales repetidos, Para ignorarlos, active "
                                "este opción."));
    layout->addWidget(m_ignoreChannelsBox);
    layout->addWidget(new QLabel(QStringLiteral("Canales Basic MIDI,"), box));
    layout->addWidget(new QLabel(QStringLiteral("para Sintesis FM (OPL3)"), box));
    return box;
}

QGroupBox* PreferencesDialog::buildPasteGroup()
{
    auto* box = new QGroupBox(QStringLiteral("Donde Pegar"), this);
    // Index 1, "Posicion de la ventana", is checked by default; pasteAtWindow reports exactly that
    // id.
    m_pastePlaceGroup = radioGroup("pastePlaceGroup", box,
                                   {{"pasteAtPointerRadio", QStringLiteral("Puntero de Posicion"),
                                     QStringLiteral("Pegar en el puntero de posición"),
                                     QStringLiteral("Pega en la columna del puntero de posición")},
                                    {"pasteAtWindowRadio", QStringLiteral("Posicion de la ventana"),
                                     QStringLiteral("Pegar en la posición de la ventana"),
                                     QStringLiteral("Pega en la parte del dibujo que se ve en la ventana")}},
                                   1);
    return box;
}

QGroupBox* PreferencesDialog::buildSoundingGroup()
{
    auto* box = new QGroupBox(QStringLiteral("Tocar notas cuando..."), this);
    auto* layout = new QVBoxLayout(box);
    m_soundWhileDrawingBox =
        checkBox("soundWhileDrawingBox", QStringLiteral("Dibuja"), true, box, QStringLiteral("Tocar notas al dibujar"),
                 QStringLiteral("Suenan las notas que va pintando"));
    m_soundWithMagnifierBox = checkBox("soundWithMagnifierBox", QStringLiteral("Usa la lupa"), false, box,
                                       QStringLiteral("Tocar notas al usar la lupa"),
                                       QStringLiteral("Suenan las notas al apuntar con la lupa"));
    m_soundWhileSelectingBox = checkBox("soundWhileSelectingBox", QStringLiteral("Selecciona un area"), false, box,
                                        QStringLiteral("Tocar notas al seleccionar"),
                                        QStringLiteral("Suenan las notas mientras selecciona un área"));
    m_soundWhileDrawingInMagnifierBox =
        checkBox("soundWhileDrawingInMagnifierBox", QStringLiteral("Dibuja con la lupa"), false, box,
                 QStringLiteral("Tocar notas al dibujar en la lupa"),
                 QStringLiteral("Suenan las notas que pinta en la ventana de la lupa"));
    for (QCheckBox* c :
         {m_soundWhileDrawingBox, m_soundWithMagnifierBox, m_soundWhileSelectingBox, m_soundWhileDrawingInMagnifierBox})
        layout->addWidget(c);
    return box;
}

QGroupBox* PreferencesDialog::buildDisplayGroup()
{
    auto* box = new QGroupBox(this);
    auto* layout = new QVBoxLayout(box);
    m_showNoteBox = checkBox("showNoteBox", QStringLiteral("Mostrar Nota"), true, box, QStringLiteral("Mostrar nota"),
                             QStringLiteral("Muestra la nota que está bajo el puntero del ratón"));
    m_showColumnPositionBox = checkBox("showColumnPositionBox", QStringLiteral("Mostrar Posicion Horizontal"), false,
                                       box, QStringLiteral("Mostrar posición horizontal"),
                                       QStringLiteral("Muestra también la columna que está bajo el puntero del ratón"));
    m_magnifierGridBox = checkBox("magnifierGridBox", QStringLiteral("Mostrar Cuadriculado en la Lupa"), false, box,
                                  QStringLiteral("Mostrar cuadriculado en la lupa"),
                                  QStringLiteral("Dibuja una cuadrícula entre los puntos aumentados de la lupa"));
    for (QCheckBox* c : {m_showNoteBox, m_showColumnPositionBox, m_magnifierGridBox})
        layout->addWidget(c);
    layout->addWidget(new QLabel(QStringLiteral("Tiempo de vida del mensaje de posición"), box));
    m_positionLifetimeSlider = new QSlider(Qt::Horizontal, box);
    m_positionLifetimeSlider->setObjectName(QStringLiteral("positionLifetimeSlider"));
    m_positionLifetimeSlider->setRange(1, LifetimeInfinite);
    m_positionLifetimeSlider->setValue(1);
    m_positionLifetimeSlider->setPageStep(1);
    m_positionLifetimeSlider->setTickPosition(QSlider::TicksBelow);
    m_positionLifetimeSlider->setTickInterval(1);
    accessible::describe(m_positionLifetimeSlider, QStringLiteral("Tiempo de vida del mensaje de posición"),
                         QStringLiteral("Segundos que se ve el mensaje de posición; al final, para siempre"));
    layout->addWidget(m_positionLifetimeSlider);
    auto* marks = new QHBoxLayout;
    marks->addWidget(new QLabel(QStringLiteral("1 seg"), box));
    marks->addStretch();
    marks->addWidget(new QLabel(QStringLiteral("10 seg"), box));
    marks->addWidget(new QLabel(QStringLiteral("infinito"), box));
    layout->addLayout(marks);
    return box;
}

QGroupBox* PreferencesDialog::buildColourGroup()
{
    auto* box = new QGroupBox(this);
    auto* layout = new QVBoxLayout(box);

    auto* rainbow = new QGroupBox(QStringLiteral("Arco Iris:"), box);
    rainbow->setToolTip(QStringLiteral("Manera en que cambia el Canal"));
    // Ids follow the order here: 0 random, 1 sequential (the default), 2 ping-pong. rainbowMode
    // returns this id.
    m_rainbowGroup =
        radioGroup("rainbowGroup", rainbow,
                   {{"rainbowRandomRadio", QStringLiteral("Aleatorio"), QStringLiteral("Arco iris aleatorio"),
                     QStringLiteral("El canal cambia al azar")},
                    {"rainbowSequentialRadio", QStringLiteral("Sequencial"), QStringLiteral("Arco iris secuencial"),
                     QStringLiteral("El canal sube de uno en uno y vuelve a empezar")},
                    {"rainbowPingPongRadio", QStringLiteral("Ping - Pong"), QStringLiteral("Arco iris ping-pong"),
                     QStringLiteral("El canal sube y baja de uno en uno")}},
                   1);
    layout->addWidget(rainbow);

    const QString polyHint = QStringLiteral("Maximo de notas enviadas al Sintetizador en un instante.");
    auto* polyRow = new QHBoxLayout;
    auto* polyLabel = new QLabel(QStringLiteral("Polifonía"), box);
    polyLabel->setToolTip(polyHint);
    // Starts at "32", the same number passed to the up-down below.
    m_polyphonyEdit = lineEdit("polyphonyEdit", QStringLiteral("32"), box, polyHint);
    m_polyphonyEdit->setMaximumWidth(40);
    accessible::describe(m_polyphonyEdit, QStringLiteral("Polifonía"));
    m_polyphonyUpDown = new UpDown(1, PolyphonyMax, 32, box);
    m_polyphonyUpDown->setObjectName(QStringLiteral("polyphonyUpDown"));
    m_polyphonyUpDown->setToolTip(polyHint);
    accessible::describe(m_polyphonyUpDown, QStringLiteral("Flechas de polifonía"));
    m_polyphonyUpDown->describeArrows(QStringLiteral("Aumentar polifonía"), QStringLiteral("Una nota más a la vez"),
                                      QStringLiteral("Disminuir polifonía"), QStringLiteral("Una nota menos a la vez"));
    polyRow->addWidget(polyLabel);
    polyRow->addWidget(m_polyphonyEdit);
    polyRow->addWidget(m_polyphonyUpDown);
    polyRow->addStretch();
    layout->addLayout(polyRow);

    const QString antiHint = QStringLiteral("Anti color = tonos negro-grises-blanco.");
    auto* antiRow = new QHBoxLayout;
    auto* antiLabel = new QLabel(QStringLiteral("Canal para anti-colores "), box);
    antiLabel->setToolTip(antiHint);
    m_antiColourChannelSpin = new QSpinBox(box);
    m_antiColourChannelSpin->setObjectName(QStringLiteral("antiColourChannelSpin"));
    // Channels counted from 1 to 16, starting at 16.
    m_antiColourChannelSpin->setRange(1, 16);
    m_antiColourChannelSpin->setValue(16);
    m_antiColourChannelSpin->setToolTip(antiHint);
    accessible::describe(m_antiColourChannelSpin, QStringLiteral("Canal para anti-colores"));
    // Changed with the arrows only, never by typing.
    m_antiColourChannelSpin->findChild<QLineEdit*>()->setReadOnly(true);
    antiRow->addWidget(antiLabel);
    antiRow->addWidget(m_antiColourChannelSpin);
    antiRow->addStretch();
    layout->addLayout(antiRow);

    m_allowSaturationZeroBox = checkBox("allowSaturationZeroBox", QStringLiteral("Permitir Saturación = 0"), true, box,
                                        QStringLiteral("Permitir saturación cero"),
                                        QStringLiteral("El control de saturación puede bajar hasta los grises"));
    layout->addWidget(m_allowSaturationZeroBox);
    m_useBackgroundBox = checkBox("useBackgroundBox", QStringLiteral("Usar fondo"), true, box,
                                  QStringLiteral("Usar fondo"), QStringLiteral("Usar el color de fondo"));
    // Disabled and hidden, yet its state is still loaded and saved with the other settings.
    m_useBackgroundBox->setEnabled(false);
    m_useBackgroundBox->hide();
    return box;
}

QGroupBox* PreferencesDialog::buildRecordingGroup()
{
    auto* box = new QGroupBox(this);
    auto* layout = new QVBoxLayout(box);
    m_useMidiChannelBox =
        checkBox("useMidiChannelBox", QStringLiteral("Usar información de Canal MIDI"), false, box,
                 QStringLiteral("Usar información de canal MIDI"),
                 QStringLiteral("Si esta opción está activa, entonces, se decodifica el canal midi al grabar. "
                                "Sino se usa el canal seleccionado."));
    m_programInstrumentsBox =
        checkBox("programInstrumentsBox", QStringLiteral("Programar instrumentos"), true, box,
                 QStringLiteral("Programar instrumentos"),
                 QStringLiteral("Programar los instrumentos cada cada vez que apreta el botón \"play\"."));
    // Forwards the box's state as a signal; announceLoadedState emits the same signal once after a
    // load.
    connect(m_useMidiChannelBox, &QCheckBox::toggled, this, &PreferencesDialog::useInputChannelChanged);
    layout->addWidget(m_useMidiChannelBox);
    layout->addWidget(m_programInstrumentsBox);
    // The built-in synthesizer's loudness, for playing and for the WAV export.
    auto* gainRow = new QHBoxLayout;
    auto* gainLabel = new QLabel(QStringLiteral("Volumen del sintetizador interno"), box);
    m_synthGainSpin = new QSpinBox(box);
    m_synthGainSpin->setObjectName(QStringLiteral("synthGainSpin"));
    m_synthGainSpin->setRange(0, 100);
    // Starts at the gain that a default-built SettingsValues holds.
    m_synthGainSpin->setValue(SettingsValues{}.synthGain);
    m_synthGainSpin->setToolTip(QStringLiteral("60: dieciséis canales a toda velocidad suenan sin saturar"));
    accessible::describe(m_synthGainSpin, QStringLiteral("Volumen del sintetizador interno"));
    // The buddy lets the label's shortcut move focus to the spin box.
    gainLabel->setBuddy(m_synthGainSpin);
    gainRow->addWidget(gainLabel);
    gainRow->addWidget(m_synthGainSpin);
    layout->addLayout(gainRow);
    return box;
}

QGroupBox* PreferencesDialog::buildDirectoryGroup()
{
    auto* box = new QGroupBox(this);
    auto* layout = new QVBoxLayout(box);
    const QString midiHint = QStringLiteral("Directorio, donde tiene sus archivos MIDI");
    const QString picHint = QStringLiteral("Directorio, donde tiene sus archivos de dibujos");
    m_midiFolderEdit = lineEdit("midiFolderEdit", {}, box, midiHint);
    m_pictureFolderEdit = lineEdit("pictureFolderEdit", {}, box, picHint);
    m_templateFolderEdit = lineEdit("templateFolderEdit", {}, box);
    // Empty: the templates installed with the program.
    m_templateFolderEdit->setPlaceholderText(templates::installedFolder(instruments::programDirectory()));
    layout->addWidget(new QLabel(QStringLiteral("Directorio MIDI"), box));
    layout->addWidget(m_midiFolderEdit);
    layout->addWidget(new QLabel(QStringLiteral("Directorio de Dibujos"), box));
    layout->addWidget(m_pictureFolderEdit);
    layout->addWidget(new QLabel(QStringLiteral("Ruta de la Plantillas"), box));
    layout->addWidget(m_templateFolderEdit);
    accessible::describe(m_midiFolderEdit, QStringLiteral("Directorio MIDI"));
    accessible::describe(m_pictureFolderEdit, QStringLiteral("Directorio de dibujos"));
    accessible::describe(m_templateFolderEdit, QStringLiteral("Ruta de las plantillas"),
                         QStringLiteral("Directorio donde están las plantillas de Nuevo"));
    return box;
}

bool PreferencesDialog::allowSaturationZero() const { return m_allowSaturationZeroBox->isChecked(); }

bool PreferencesDialog::programInstruments() const { return m_programInstrumentsBox->isChecked(); }

bool PreferencesDialog::soundWhileDrawing() const { return m_soundWhileDrawingBox->isChecked(); }

bool PreferencesDialog::soundWithMagnifier() const { return m_soundWithMagnifierBox->isChecked(); }

bool PreferencesDialog::soundWhileSelecting() const { return m_soundWhileSelectingBox->isChecked(); }

bool PreferencesDialog::soundWhileDrawingInMagnifier() const { return m_soundWhileDrawingInMagnifierBox->isChecked(); }

bool PreferencesDialog::scrollWhenDrawing() const { return m_scrollWhenDrawingBox->isChecked(); }

bool PreferencesDialog::showNote() const { return m_showNoteBox->isChecked(); }

bool PreferencesDialog::showColumnPosition() const { return m_showColumnPositionBox->isChecked(); }

int PreferencesDialog::rainbowMode() const { return m_rainbowGroup->checkedId(); }

// Id 1 is "Posicion de la ventana"; id 0 pastes at the position pointer.
bool PreferencesDialog::pasteAtWindow() const { return m_pastePlaceGroup->checkedId() == 1; }

// Emits every value derived from the widgets, so listeners match them after a load. This includes
// the values whose widgets applySettings kept silent.
void PreferencesDialog::announceLoadedState()
{
    applyAntiColourChannel();
    applySaturationFloor();
    applyPositionLifetime();
    // Also writes the up-down's position into the edit, which applySettings leaves untouched.
    showPolyphonyPosition();
    emit programInstrumentsChanged(programInstruments());
    emit paintingPreferencesChanged();
    emit synthGainChanged(synthGain());
    emit useInputChannelChanged(m_useMidiChannelBox->isChecked());
}

QString PreferencesDialog::midiFolder() const { return m_midiFolderEdit->text(); }

bool PreferencesDialog::ignoreChannels11To16() const { return m_ignoreChannelsBox->isChecked(); }

QString PreferencesDialog::pictureFolder() const { return m_pictureFolderEdit->text(); }

QString PreferencesDialog::templateFolder() const { return m_templateFolderEdit->text(); }

int PreferencesDialog::antiColourChannel() const { return m_antiColourChannelSpin->value(); }

void PreferencesDialog::setAntiColourChannel(int channel) { m_antiColourChannelSpin->setValue(channel); }

int PreferencesDialog::synthGain() const { return m_synthGainSpin->value(); }

// Applies directly through the colour module rather than through a signal.
void PreferencesDialog::applyAntiColourChannel() { colour::SetAntiColourChannel(m_antiColourChannelSpin->value()); }

void PreferencesDialog::applySaturationFloor()
{
    // Checked allows 0, reaching the greys; unchecked raises the saturation floor to 6.
    emit saturationMinimumChanged(m_allowSaturationZeroBox->isChecked() ? 0 : 6);
}

void PreferencesDialog::applyPositionLifetime()
{
    const int position = m_positionLifetimeSlider->value();
    // The slider position is taken as seconds: position 1 sends 1000 ms and true. At
    // LifetimeInfinite the false second argument means the label does not expire.
    emit positionLabelLifetimeChanged(position * 1000, position < LifetimeInfinite);
}

void PreferencesDialog::polyphonyStepped()
{
    // Position 20 shows "20" and sends 20; position 65 (PolyphonyMax) shows "inf" and sends 128.
    const int position = m_polyphonyUpDown->position();
    m_polyphonyLimit = position;
    if (position == PolyphonyMax) {
        m_polyphonyEdit->setText(QStringLiteral("inf"));
        m_polyphonyLimit = PolyphonyUnlimited;
    } else {
        m_polyphonyEdit->setText(QString::number(position));
    }
    emit polyphonyLimitChanged(m_polyphonyLimit);
}

// textEdited fires only for typing, not for the setText calls in polyphonyStepped, so the two
// handlers do not trigger each other.
void PreferencesDialog::polyphonyTyped()
{
    if (m_polyphonyLimit == PolyphonyMax)
        return;
    const QString text = m_polyphonyEdit->text();
    // An emptied edit, such as mid-typing, sends nothing and keeps the last limit.
    if (text.isEmpty())
        return;
    bool ok = false;
    // Surrounding spaces are dropped first, so " 12 " gives 12. Text that is not a whole number
    // shows an error and leaves the limit and up-down as they were.
    const int value = text.trimmed().toInt(&ok);
    if (!ok) {
        showMessage(QStringLiteral("Lumisona"), QStringLiteral("'%1' no es un número entero válido.").arg(text),
                    MsgButtons::Ok, 0, MsgIcon::Error);
        return;
    }
    m_polyphonyLimit = value;
    // The typed number is sent as the limit as it stands, and the up-down is moved to it.
    m_polyphonyUpDown->setPosition(value);
    emit polyphonyLimitChanged(m_polyphonyLimit);
}

void PreferencesDialog::enableSoundBoxes()
{
    // Only the magnifier and selection boxes follow "Dibuja"; drawing in the magnifier stays
    // enabled either way.
    const bool on = m_soundWhileDrawingBox->isChecked();
    m_soundWithMagnifierBox->setEnabled(on);
    m_soundWhileSelectingBox->setEnabled(on);
}

// Only "OK" closes the window; Escape does nothing here.
void PreferencesDialog::reject() {}

void PreferencesDialog::showPolyphonyPosition()
{
    m_polyphonyEdit->setText(QString::number(m_polyphonyUpDown->position()));
    m_polyphonyLimit = m_polyphonyUpDown->position();
    emit polyphonyLimitChanged(m_polyphonyLimit);
}

void PreferencesDialog::showEvent(QShowEvent* event)
{
    // The base handler runs first, then listeners learn the dialog is visible; hideEvent mirrors
    // this with false.
    QDialog::showEvent(event);
    emit shownChanged(true);
}

void PreferencesDialog::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    emit shownChanged(false);
}

void PreferencesDialog::applySettings(const SettingsValues& v)
{
    // These four widgets emit nothing while values load, and the blockers release them at the end
    // of the function. The other boxes still emit their toggled signals as they are set.
    const QSignalBlocker b1(m_positionLifetimeSlider), b2(m_antiColourChannelSpin), b3(m_soundWhileDrawingBox),
        b4(m_synthGainSpin);
    m_synthGainSpin->setValue(v.synthGain);
    m_saveOnExitBox->setChecked(v.saveOnExit);
    checkRadio(m_rainbowGroup, v.rainbowMode);
    m_positionLifetimeSlider->setValue(v.positionLabelLifetime);
    m_programInstrumentsBox->setChecked(v.programInstruments);
    m_useMidiChannelBox->setChecked(v.useMidiChannelInfo);
    m_ignoreChannelsBox->setChecked(v.ignoreChannels11To16);
    m_allowSaturationZeroBox->setChecked(v.allowSaturationZero);
    m_showColumnPositionBox->setChecked(v.showColumnPosition);
    m_magnifierGridBox->setChecked(v.magnifierGrid);
    m_useBackgroundBox->setChecked(v.useBackground);
    m_scrollWhenDrawingBox->setChecked(v.scrollWhenDrawingOutside);
    m_soundWhileDrawingBox->setChecked(v.soundWhileDrawing);
    m_soundWhileDrawingInMagnifierBox->setChecked(v.soundWhileDrawingInMagnifier);
    m_soundWhileSelectingBox->setChecked(v.soundWhileSelecting);
    m_showNoteBox->setChecked(v.showNote);
    checkRadio(m_pastePlaceGroup, v.whereToPaste);
    // Only the up-down moves here; the edit's text and m_polyphonyLimit are updated by
    // announceLoadedState through showPolyphonyPosition.
    m_polyphonyUpDown->setPosition(v.polyphonyPosition);
    m_antiColourChannelSpin->setValue(v.antiColourChannel);
    m_midiFolderEdit->setText(v.midiFolder);
    m_pictureFolderEdit->setText(v.pictureFolder);
    m_templateFolderEdit->setText(v.templateFolder);
    // Needed because the drawing box's toggled signal was blocked while it was set.
    enableSoundBoxes();
}

void PreferencesDialog::collectSettings(SettingsValues& v) const
{
    // Stores raw widget states: slider and up-down positions and group ids, not the derived
    // lifetimes or limits.
    v.saveOnExit = m_saveOnExitBox->isChecked();
    v.synthGain = m_synthGainSpin->value();
    v.rainbowMode = m_rainbowGroup->checkedId();
    v.positionLabelLifetime = m_positionLifetimeSlider->value();
    v.programInstruments = m_programInstrumentsBox->isChecked();
    v.useMidiChannelInfo = m_useMidiChannelBox->isChecked();
    v.ignoreChannels11To16 = m_ignoreChannelsBox->isChecked();
    v.allowSaturationZero = m_allowSaturationZeroBox->isChecked();
    v.showColumnPosition = m_showColumnPositionBox->isChecked();
    v.magnifierGrid = m_magnifierGridBox->isChecked();
    v.useBackground = m_useBackgroundBox->isChecked();
    v.scrollWhenDrawingOutside = m_scrollWhenDrawingBox->isChecked();
    v.soundWhileDrawing = m_soundWhileDrawingBox->isChecked();
    v.soundWhileDrawingInMagnifier = m_soundWhileDrawingInMagnifierBox->isChecked();
    v.soundWhileSelecting = m_soundWhileSelectingBox->isChecked();
    v.showNote = m_showNoteBox->isChecked();
    v.whereToPaste = m_pastePlaceGroup->checkedId();
    // The up-down position is stored, not m_polyphonyLimit, so "inf" is kept as 65 and restored by
    // setPosition.
    v.polyphonyPosition = m_polyphonyUpDown->position();
    v.antiColourChannel = m_antiColourChannelSpin->value();
    v.midiFolder = m_midiFolderEdit->text();
    v.pictureFolder = m_pictureFolderEdit->text();
    v.templateFolder = m_templateFolderEdit->text();
}
