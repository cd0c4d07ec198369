/*
 * Builds the modal preferences window and keeps its controls and core::Preferences in step in both
 * directions. The constructor lays out three columns of groups, whose build methods create the
 * controls; bindControls then makes each control write its new value into the preferences at once,
 * and showValues copies the preferences back into the controls with their signals blocked, so
 * showing a value never writes it again. showValues runs once at construction and again on every
 * Preferences::changed. The sound font list is rebuilt when the window opens and after each pick.
 * Only OK closes the window, by hiding it.
 */
#include "app/view/PreferencesDialog.h"

#include "colour/ColourModel.h"
#include "core/Messages.h"
#include "core/Preferences.h"
#include "midi/InstrumentNames.h"
#include "midi/system/SoundFonts.h"
#include "midi/system/SynthesizerOptions.h"
#include "pictures/TemplateFolder.h"
#include "ui/Accessible.h"
#include "ui/UpDown.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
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

#include <algorithm>
#include <memory>
#include <vector>

namespace lumisona::app {

namespace {

// spokenName: what a screen reader calls the box; hint: its tooltip.
QCheckBox* checkBox(const char* name, const QString& caption, bool checked, QWidget* parent, const QString& spokenName,
                    const QString& hint)
{
    // Each box gets an object name, its starting state and a spoken name and tooltip for screen
    // readers.
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    c->setChecked(checked);
    ui::accessible::describe(c, spokenName, hint);
    return c;
}

// One radio button of a group: its object name, caption, spoken name and tooltip.
struct Choice {
    const char* name;
    QString caption;
    QString spokenName;
    QString hint;
};

QButtonGroup* radioGroup(const char* name, QGroupBox* box, const QList<Choice>& items, int checked)
{
    auto* group = new QButtonGroup(box);
    group->setObjectName(QLatin1String(name));
    auto* layout = new QVBoxLayout(box);
    // The button id is its index in items, so a stored value such as rainbowMode or whereToPaste
    // is the button it selects.
    for (int i = 0; i < items.size(); ++i) {
        auto* r = new QRadioButton(items[i].caption, box);
        r->setObjectName(QLatin1String(items[i].name));
        ui::accessible::describe(r, items[i].spokenName, items[i].hint);
        group->addButton(r, i);
        layout->addWidget(r);
    }
    // checked must be a valid index into items; there is no range check here, unlike in
    // checkRadio.
    group->button(checked)->setChecked(true);
    return group;
}

QLineEdit* lineEdit(const char* name, const QString& text, QWidget* parent, const QString& hint = {})
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QLatin1String(name));
    // An empty hint leaves the tooltip unset.
    if (!hint.isEmpty())
        e->setToolTip(hint);
    return e;
}

void checkRadio(QButtonGroup* group, int index)
{
    // An index with no button leaves the group's selection as it is.
    if (QAbstractButton* b = group->button(index))
        b->setChecked(true);
}

} // namespace

PreferencesDialog::PreferencesDialog(core::Preferences& preferences, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_preferences(preferences)
{
    setObjectName(QStringLiteral("PreferencesDialog"));
    setWindowTitle(QStringLiteral("Preferencias"));
    // Application-modal: the other windows take no input while this one is shown.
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

    // The checked state here is only a starting value; showValues replaces it from the
    // preferences.
    m_saveOnExitBox = checkBox("saveOnExitBox", QStringLiteral("Guardar preferencias al Salir"), true, this,
                               QStringLiteral("Guardar preferencias al salir"),
                               QStringLiteral("Guarda estas preferencias cuando se cierra el programa"));
    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    ui::accessible::describe(m_okButton, QStringLiteral("OK"), QStringLiteral("Cierra las preferencias (Intro)"));
    // As the default button, OK is pressed by Enter.
    m_okButton->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_saveOnExitBox);
    bottom->addStretch();
    for (const char* hiddenLabel : {"blanco al", "imprimir"}) {
        auto* l = new QLabel(QString::fromUtf8(hiddenLabel), this);
        l->setEnabled(false);
        l->hide();
    }
    bottom->addWidget(m_okButton);
    // The OK row spans all three columns under the groups.
    grid->addLayout(bottom, 1, 0, 1, 3);

    // A fixed dialog, as small as its texts allow in the desktop's font.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // OK hides the dialog rather than accepting it, so the same object is shown again later with
    // its controls intact.
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::hide);
    // Must come after the build methods, since it connects to every control they create, and
    // before showValues, whose blockers hold those connections back.
    bindControls();
    showValues();
    connect(&m_preferences, &core::Preferences::changed, this, &PreferencesDialog::showValues);
}

// Each control writes its value into the preferences.
void PreferencesDialog::bindControls()
{
    // The field is a member pointer into SettingsValues, so one lambda binds any bool setting; a
    // toggle writes the box's new state into that field.
    const auto bindBox = [this](QCheckBox* box, bool core::SettingsValues::*field) {
        connect(box, &QCheckBox::toggled, this, [this, field](bool on) { m_preferences.set(field, on); });
    };
    bindBox(m_saveOnExitBox, &core::SettingsValues::saveOnExit);
    bindBox(m_scrollWhenDrawingBox, &core::SettingsValues::scrollWhenDrawingOutside);
    bindBox(m_ignoreChannelsBox, &core::SettingsValues::ignoreChannels11To16);
    bindBox(m_soundWhileDrawingBox, &core::SettingsValues::soundWhileDrawing);
    bindBox(m_soundWhileSelectingBox, &core::SettingsValues::soundWhileSelecting);
    bindBox(m_soundWhileDrawingInMagnifierBox, &core::SettingsValues::soundWhileDrawingInMagnifier);
    bindBox(m_showNoteBox, &core::SettingsValues::showNote);
    bindBox(m_showColumnPositionBox, &core::SettingsValues::showColumnPosition);
    bindBox(m_magnifierGridBox, &core::SettingsValues::magnifierGrid);
    bindBox(m_allowSaturationZeroBox, &core::SettingsValues::allowSaturationZero);
    bindBox(m_useMidiChannelBox, &core::SettingsValues::useMidiChannelInfo);
    bindBox(m_programInstrumentsBox, &core::SettingsValues::programInstruments);
    // This setting has its own setter and is read back through soundWithMagnifier(), not through a
    // SettingsValues field.
    connect(m_soundWithMagnifierBox, &QCheckBox::toggled, this,
            [this](bool on) { m_preferences.setSoundWithMagnifier(on); });
    const auto bindText = [this](QLineEdit* edit, QString core::SettingsValues::*field) {
        // textChanged fires on every keystroke, so each folder is written as it is typed.
        connect(edit, &QLineEdit::textChanged, this,
                [this, field](const QString& text) { m_preferences.set(field, text); });
    };
    bindText(m_midiFolderEdit, &core::SettingsValues::midiFolder);
    bindText(m_pictureFolderEdit, &core::SettingsValues::pictureFolder);
    bindText(m_templateFolderEdit, &core::SettingsValues::templateFolder);
    // idToggled fires for the button that turns off as well as for the one that turns on; only the
    // one turning on writes, so each choice is stored once.
    connect(m_rainbowGroup, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            m_preferences.set(&core::SettingsValues::rainbowMode, id);
    });
    connect(m_pastePlaceGroup, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            m_preferences.set(&core::SettingsValues::whereToPaste, id);
    });
    connect(m_positionLifetimeSlider, &QSlider::valueChanged, this,
            [this](int position) { m_preferences.set(&core::SettingsValues::positionLabelLifetime, position); });
    connect(m_antiColourChannelSpin, &QSpinBox::valueChanged, this,
            [this](int channel) { m_preferences.set(&core::SettingsValues::antiColourChannel, channel); });
    connect(m_synthGainSpin, &QSpinBox::valueChanged, this,
            [this](int hundredths) { m_preferences.set(&core::SettingsValues::synthGain, hundredths); });
    // activated is emitted only for the user's choices, not when showSoundFonts sets the current
    // index.
    connect(m_soundFontCombo, &QComboBox::activated, this, &PreferencesDialog::soundFontPicked);
    connect(m_polyphonyUpDown, &ui::UpDown::clicked, this,
            [this] { m_preferences.setPolyphonyPosition(m_polyphonyUpDown->position()); });
    // textEdited ignores setText, so only typing, not showValues, reaches polyphonyTyped.
    connect(m_polyphonyEdit, &QLineEdit::textEdited, this, &PreferencesDialog::polyphonyTyped);
}

void PreferencesDialog::showValues()
{
    const core::SettingsValues& v = m_preferences.values();
    // The controls whose signals are blocked while values are written. The combo and the polyphony
    // edit are not listed: showSoundFonts blocks the combo itself, and the edit's textEdited does
    // not fire on setText.
    const QList<QObject*> controls{m_saveOnExitBox,
                                   m_scrollWhenDrawingBox,
                                   m_ignoreChannelsBox,
                                   m_soundWhileDrawingBox,
                                   m_soundWithMagnifierBox,
                                   m_soundWhileSelectingBox,
                                   m_soundWhileDrawingInMagnifierBox,
                                   m_showNoteBox,
                                   m_showColumnPositionBox,
                                   m_magnifierGridBox,
                                   m_allowSaturationZeroBox,
                                   m_useMidiChannelBox,
                                   m_programInstrumentsBox,
                                   m_midiFolderEdit,
                                   m_pictureFolderEdit,
                                   m_templateFolderEdit,
                                   m_rainbowGroup,
                                   m_pastePlaceGroup,
                                   m_positionLifetimeSlider,
                                   m_antiColourChannelSpin,
                                   m_synthGainSpin,
                                   m_polyphonyUpDown};
    // Each blocker unblocks its control when the vector is destroyed at the end of the method.
    std::vector<std::unique_ptr<QSignalBlocker>> blockers;
    for (QObject* control : controls)
        blockers.push_back(std::make_unique<QSignalBlocker>(control));
    m_saveOnExitBox->setChecked(v.saveOnExit);
    m_scrollWhenDrawingBox->setChecked(v.scrollWhenDrawingOutside);
    m_ignoreChannelsBox->setChecked(v.ignoreChannels11To16);
    m_soundWhileDrawingBox->setChecked(v.soundWhileDrawing);
    // Read through its own accessor, to match its own setter in bindControls.
    m_soundWithMagnifierBox->setChecked(m_preferences.soundWithMagnifier());
    m_soundWhileSelectingBox->setChecked(v.soundWhileSelecting);
    m_soundWhileDrawingInMagnifierBox->setChecked(v.soundWhileDrawingInMagnifier);
    m_showNoteBox->setChecked(v.showNote);
    m_showColumnPositionBox->setChecked(v.showColumnPosition);
    m_magnifierGridBox->setChecked(v.magnifierGrid);
    m_allowSaturationZeroBox->setChecked(v.allowSaturationZero);
    m_useMidiChannelBox->setChecked(v.useMidiChannelInfo);
    m_programInstrumentsBox->setChecked(v.programInstruments);
    // Sounding while using the magnifier or selecting needs sounding while drawing.
    m_soundWithMagnifierBox->setEnabled(v.soundWhileDrawing);
    m_soundWhileSelectingBox->setEnabled(v.soundWhileDrawing);
    for (auto [edit, text] :
         {std::pair{m_midiFolderEdit, v.midiFolder}, std::pair{m_pictureFolderEdit, v.pictureFolder},
          std::pair{m_templateFolderEdit, v.templateFolder}})
        if (edit->text() != text)
            edit->setText(text);
    // A stored mode with no matching button leaves the radio group as it was.
    checkRadio(m_rainbowGroup, v.rainbowMode);
    checkRadio(m_pastePlaceGroup, v.whereToPaste);
    m_positionLifetimeSlider->setValue(v.positionLabelLifetime);
    m_antiColourChannelSpin->setValue(v.antiColourChannel);
    m_synthGainSpin->setValue(v.synthGain);
    // The folders are read again when the window opens, not at every change of a preference.
    if (m_soundFontCombo->count() == 0 || m_soundFontCombo->currentData().toString() != v.soundFont)
        showSoundFonts(v.soundFont);
    m_polyphonyUpDown->setPosition(v.polyphonyPosition);
    // A typed number stays as typed; the arrows and loading show the position.
    if (!m_preferences.polyphonyTyped()) {
        const int position = m_polyphonyUpDown->position();
        // The edit shows "inf" when the position means unlimited polyphony, and the position's own
        // number otherwise.
        m_polyphonyEdit->setText(core::Preferences::polyphonyLimitOf(position) == core::Preferences::UnlimitedPolyphony
                                     ? QStringLiteral("inf")
                                     : QString::number(position));
    }
}

void PreferencesDialog::showSoundFonts(const QString& chosen)
{
    // No signal from the combo while it is emptied and refilled.
    const QSignalBlocker block(m_soundFontCombo);
    m_soundFontCombo->clear();
    // The automatic item reports which font would be found in the default options' sound font
    // folder, or that none is installed.
    const QString automatic = midi::findSoundFont(midi::SynthesizerOptions{}.soundFontFolder);
    m_soundFontCombo->addItem(
        automatic.isEmpty()
            ? QStringLiteral("Automático (no hay ninguno instalado)")
            : QStringLiteral("Automático (%1)").arg(QFileInfo(QFileInfo(automatic).canonicalFilePath()).fileName()),
        QString());
    m_soundFontCombo->setItemData(0, QDir::toNativeSeparators(automatic), Qt::ToolTipRole);
    QStringList listed = midi::installedSoundFonts();
    // A chosen file that is not among the installed ones is still listed, so the current choice
    // can be shown.
    if (!chosen.isEmpty() && !listed.contains(chosen))
        listed.append(chosen);
    for (const QString& path : listed) {
        // Each item shows the file name; its data is the full path, and its tooltip the path in
        // native separators.
        m_soundFontCombo->addItem(QFileInfo(path).fileName(), path);
        m_soundFontCombo->setItemData(m_soundFontCombo->count() - 1, QDir::toNativeSeparators(path), Qt::ToolTipRole);
    }
    // The last item has no data; soundFontPicked recognises it by its position.
    m_soundFontCombo->addItem(QStringLiteral("Otro archivo..."));
    // findData gives -1 for a path not found, which max turns into item 0, automatic.
    m_soundFontCombo->setCurrentIndex(std::max(0, m_soundFontCombo->findData(chosen)));
}

void PreferencesDialog::soundFontPicked(int index)
{
    QString path = m_soundFontCombo->itemData(index).toString();
    // The last item opens a file dialog. It starts in the current font's folder, or in the first
    // sound font folder when none is set; that list must not be empty.
    if (index == m_soundFontCombo->count() - 1) {
        const QString current = m_preferences.values().soundFont;
        path = QFileDialog::getOpenFileName(this, QStringLiteral("Banco de sonidos (SoundFont)"),
                                            current.isEmpty() ? midi::soundFontFolders().first()
                                                              : QFileInfo(current).path(),
                                            QStringLiteral("SoundFont (*.sf2 *.sf3);;Todos los archivos (*)"));
        if (path.isEmpty()) {
            showSoundFonts(current); // cancelled: the choice stays
            return;
        }
    }
    // A picked path or a chosen file is written as the new preference.
    m_preferences.set(&core::SettingsValues::soundFont, path);
    // A refused file has put the preference back: show what holds now.
    showSoundFonts(m_preferences.values().soundFont);
}

QGroupBox* PreferencesDialog::buildScrollGroup()
{
    auto* box = new QGroupBox(this);
    auto* layout = new QVBoxLayout(box);
    // The caption is split between the box and the label under it.
    m_scrollWhenDrawingBox = checkBox("scrollWhenDrawingBox", QStringLiteral("Desplazar ventana cuando"), true, box,
                                      QStringLiteral("Desplazar la ventana al dibujar fuera de la imagen"),
                                      QStringLiteral("Cuando se pasa del tamaño de imagen, ésta se agrandará"));
    layout->addWidget(m_scrollWhenDrawingBox);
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
    // Ids: 0 pastes at the pointer, 1 at the window; 1 starts checked until showValues applies the
    // preference.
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
    // All four boxes sit in one column, in this order.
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
    // One step per position from 1 to PositionLabelForever; per the tooltip, the last position
    // keeps the message shown forever.
    m_positionLifetimeSlider->setRange(1, core::Preferences::PositionLabelForever);
    m_positionLifetimeSlider->setValue(1);
    m_positionLifetimeSlider->setPageStep(1);
    m_positionLifetimeSlider->setTickPosition(QSlider::TicksBelow);
    m_positionLifetimeSlider->setTickInterval(1);
    ui::accessible::describe(m_positionLifetimeSlider, QStringLiteral("Tiempo de vida del mensaje de posición"),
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
    // Ids: 0 random, 1 sequential, 2 ping-pong; sequential starts checked until showValues runs.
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
    // A starting text only; showValues rewrites it from the up-down position unless a typed value
    // is being kept.
    m_polyphonyEdit = lineEdit("polyphonyEdit", QStringLiteral("32"), box, polyHint);
    m_polyphonyEdit->setMaximumWidth(40);
    ui::accessible::describe(m_polyphonyEdit, QStringLiteral("Polifonía"));
    m_polyphonyUpDown = new ui::UpDown(1, core::Preferences::PolyphonyUnlimitedPosition, 32, box);
    m_polyphonyUpDown->setObjectName(QStringLiteral("polyphonyUpDown"));
    m_polyphonyUpDown->setToolTip(polyHint);
    ui::accessible::describe(m_polyphonyUpDown, QStringLiteral("Flechas de polifonía"));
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
    m_antiColourChannelSpin->setRange(1, 16);
    m_antiColourChannelSpin->setValue(16);
    m_antiColourChannelSpin->setToolTip(antiHint);
    ui::accessible::describe(m_antiColourChannelSpin, QStringLiteral("Canal para anti-colores"));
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
    layout->addWidget(m_useMidiChannelBox);
    layout->addWidget(m_programInstrumentsBox);
    // The built-in synthesizer's loudness, for playing and for the WAV export.
    auto* gainRow = new QHBoxLayout;
    auto* gainLabel = new QLabel(QStringLiteral("Volumen del sintetizador interno"), box);
    m_synthGainSpin = new QSpinBox(box);
    m_synthGainSpin->setObjectName(QStringLiteral("synthGainSpin"));
    m_synthGainSpin->setRange(0, 100);
    // Starts at the default held in SettingsValues; showValues then puts in the stored value.
    m_synthGainSpin->setValue(core::SettingsValues{}.synthGain);
    m_synthGainSpin->setToolTip(QStringLiteral("60: dieciséis canales a toda velocidad suenan sin saturar"));
    ui::accessible::describe(m_synthGainSpin, QStringLiteral("Volumen del sintetizador interno"));
    gainLabel->setBuddy(m_synthGainSpin);
    gainRow->addWidget(gainLabel);
    gainRow->addWidget(m_synthGainSpin);
    layout->addLayout(gainRow);
    // The built-in synthesizer's sounds, for playing and for the WAV export.
    auto* soundFontRow = new QHBoxLayout;
    auto* soundFontLabel = new QLabel(QStringLiteral("Banco de sonidos (SoundFont)"), box);
    m_soundFontCombo = new QComboBox(box);
    m_soundFontCombo->setObjectName(QStringLiteral("soundFontCombo"));
    m_soundFontCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ui::accessible::describe(m_soundFontCombo, QStringLiteral("Banco de sonidos (SoundFont)"),
                             QStringLiteral("Los instrumentos del sintetizador interno: se oyen al momento y "
                                            "también al exportar WAV"));
    soundFontLabel->setBuddy(m_soundFontCombo);
    soundFontRow->addWidget(soundFontLabel);
    // Stretch factor 1: the combo takes the row's spare width, next to its size-to-contents
    // policy.
    soundFontRow->addWidget(m_soundFontCombo, 1);
    layout->addLayout(soundFontRow);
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
    m_templateFolderEdit->setPlaceholderText(
        pictures::templates::installedFolder(midi::instruments::programDirectory()));
    layout->addWidget(new QLabel(QStringLiteral("Directorio MIDI"), box));
    layout->addWidget(m_midiFolderEdit);
    layout->addWidget(new QLabel(QStringLiteral("Directorio de Dibujos"), box));
    layout->addWidget(m_pictureFolderEdit);
    layout->addWidget(new QLabel(QStringLiteral("Ruta de la Plantillas"), box));
    layout->addWidget(m_templateFolderEdit);
    ui::accessible::describe(m_midiFolderEdit, QStringLiteral("Directorio MIDI"));
    ui::accessible::describe(m_pictureFolderEdit, QStringLiteral("Directorio de dibujos"));
    ui::accessible::describe(m_templateFolderEdit, QStringLiteral("Ruta de las plantillas"),
                             QStringLiteral("Directorio donde están las plantillas de Nuevo"));
    return box;
}

void PreferencesDialog::polyphonyTyped()
{
    const QString text = m_polyphonyEdit->text();
    // An empty field, or one showing "inf", writes nothing.
    if (text.isEmpty() || text == QStringLiteral("inf"))
        return;
    bool ok = false;
    // Surrounding spaces are trimmed, so " 48 " gives 48. "4a", or spaces only (not empty before
    // trimming), fail: an error message is shown and nothing is stored.
    const int value = text.trimmed().toInt(&ok);
    if (!ok) {
        core::showMessage(QStringLiteral("Lumisona"), QStringLiteral("'%1' no es un número entero válido.").arg(text),
                          core::MsgButtons::Ok, 0, core::MsgIcon::Error);
        return;
    }
    // Any integer is passed on as typed; its range is left to Preferences.
    m_preferences.setTypedPolyphony(value);
}

// Only "OK" closes the window; Escape does nothing here.
void PreferencesDialog::reject() {}

void PreferencesDialog::showEvent(QShowEvent* event)
{
    showSoundFonts(m_preferences.values().soundFont); // what is installed now
    QDialog::showEvent(event);
    // Emitted after the base handler, once the window is shown.
    emit shownChanged(true);
}

void PreferencesDialog::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // Emitted after the base handler has hidden the window.
    emit shownChanged(false);
}

} // namespace lumisona::app
