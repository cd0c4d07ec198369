/*
 * Builds the dialog that inserts one special event by hand into a SpecialEventList. The radio
 * group of kinds drives the dialog. Choosing a kind shows only the fields that kind reads, and
 * "Buscar" can change the kind through the chosen file filter. message() packs the numbers into
 * one 32-bit value, with the status in the low byte and the two data bytes above it. insertEvent()
 * reads the column and channel through the setPlace callbacks (0 when none were given), checks the
 * input, hands it to the list and closes only when the list accepts it. A FileChooser set by the
 * caller replaces the file dialog.
 */
#include "events/view/InsertEventDialog.h"

#include "core/Messages.h"
#include "events/SpecialEventList.h"
#include "ui/Accessible.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace lumisona::events {

namespace {

// browse() compares these strings with the dialog's selected filter, so the same constants must be
// used both to set the filters and to test them.
const QString AudioFilter = QStringLiteral("Audio (*.wav *.mp3 *.ogg *.flac)");
const QString VideoFilter = QStringLiteral("Video (*.avi *.dat *.mpg *.mp4 *.mkv *.webm)");

// Number fields start at "0", so an untouched field already passes dataByte; the object name lets
// a lookup by name find the field.
QLineEdit* numberField(const char* name, const QString& spoken, const QString& hint, QWidget* parent)
{
    auto* field = new QLineEdit(QStringLiteral("0"), parent);
    field->setObjectName(QLatin1String(name));
    ui::accessible::describe(field, spoken, hint);
    return field;
}

// Shared warning for input that message() could not turn into a message.
void sorry()
{
    core::showMessage(QStringLiteral("Sorry. No logro entender."),
                      QStringLiteral("Ingrese algo válido. Los numeros sin acento por favor :-)"), core::MsgButtons::Ok,
                      0, core::MsgIcon::Warning);
}

// A data byte as typed: an integer 0..127, or nothing.
std::optional<std::uint32_t> dataByte(const QLineEdit* field)
{
    bool ok = false;
    // toInt fails on empty or non-numeric text, so "" or "12a" give nothing; "128" and "-1" parse
    // but fall outside the byte range and give nothing too.
    const int value = field->text().trimmed().toInt(&ok);
    if (!ok || value < 0 || value > 127)
        return std::nullopt;
    return std::uint32_t(value);
}

} // namespace

// Every widget is created with the dialog (or a child of it) as parent, so the member pointers
// stay valid as long as the dialog exists.
InsertEventDialog::InsertEventDialog(SpecialEventList& events, QWidget* parent) : QDialog(parent), m_events(events)
{
    setObjectName(QStringLiteral("InsertEventDialog"));
    setWindowTitle(QStringLiteral("InsertEvent"));
    setWindowModality(Qt::ApplicationModal); // the main window waits while it shows
    auto* layout = new QGridLayout(this);

    auto* kindBox = new QGroupBox(QStringLiteral("Tipo"), this);
    auto* kindLayout = new QVBoxLayout(kindBox);
    m_kinds = new QButtonGroup(this);
    // Button ids equal the kind numbers 0..Video, so checkedId() is the kind itself and selectKind
    // can find a button by its kind.
    for (int k = 0; k <= eventkind::Video; ++k) {
        auto* b = new QRadioButton(eventkind::name(std::uint8_t(k)), kindBox);
        b->setObjectName(QStringLiteral("kind%1Button").arg(k));
        ui::accessible::describe(b, eventkind::name(std::uint8_t(k)),
                                 QStringLiteral("Insertar un evento de tipo %1").arg(eventkind::name(std::uint8_t(k))));
        m_kinds->addButton(b, k);
        kindLayout->addWidget(b);
    }
    layout->addWidget(kindBox, 0, 0, 6, 1);

    m_parametersLabel = new QLabel(QStringLiteral("Parámetros"), this);
    m_firstLabel = new QLabel(QStringLiteral("Nº Controlador"), this);
    m_secondLabel = new QLabel(QStringLiteral("Parámetro"), this);
    m_firstData = numberField("firstDataField", QStringLiteral("Primer dato"),
                              QStringLiteral("Primer byte de datos del mensaje (0..127)"), this);
    m_secondData = numberField("secondDataField", QStringLiteral("Segundo dato"),
                               QStringLiteral("Segundo byte de datos del mensaje (0..127)"), this);
    m_pitchLabel = new QLabel(QStringLiteral("Valor Pitch Wheel"), this);
    m_pitch = numberField("pitchField", QStringLiteral("Valor Pitch Wheel"),
                          QStringLiteral("Desplazamiento de la rueda de tono, de -8192 a 8191"), this);
    m_fileLabel = new QLabel(QStringLiteral("Nombre del Archivo"), this);
    m_fileName = new QLineEdit(this);
    m_fileName->setObjectName(QStringLiteral("fileNameField"));
    ui::accessible::describe(m_fileName, QStringLiteral("Nombre del Archivo"),
                             QStringLiteral("El archivo de sonido o de video que se reproduce en esta columna"));
    m_browse = new QPushButton(QStringLiteral("Buscar"), this);
    m_browse->setObjectName(QStringLiteral("browseButton"));
    ui::accessible::describe(m_browse, QStringLiteral("Buscar"),
                             QStringLiteral("Elegir el archivo de sonido o de video"));
    auto* insert = new QPushButton(QStringLiteral("Insertar evento"), this);
    insert->setObjectName(QStringLiteral("insertEventButton"));
    ui::accessible::describe(insert, QStringLiteral("Insertar evento"),
                             QStringLiteral("Insertar el evento en la posición de reproducción"));
    insert->setDefault(true);

    auto* numbers = new QGridLayout;
    // The parameters header and the controller's two labels share row 0; showFieldsOfKind shows
    // one or the other, never both, so the overlap is never seen.
    numbers->addWidget(m_parametersLabel, 0, 0, 1, 2);
    numbers->addWidget(m_firstLabel, 0, 0);
    numbers->addWidget(m_secondLabel, 0, 1);
    numbers->addWidget(m_firstData, 1, 0);
    numbers->addWidget(m_secondData, 1, 1);
    numbers->addWidget(m_pitchLabel, 2, 0, 1, 2);
    numbers->addWidget(m_pitch, 3, 0, 1, 2);
    numbers->addWidget(m_fileLabel, 4, 0, 1, 2);
    numbers->addWidget(m_fileName, 5, 0);
    numbers->addWidget(m_browse, 5, 1);
    numbers->setRowStretch(6, 1); // the fields of a kind stay together at the top
    layout->addLayout(numbers, 0, 1, 5, 1);
    layout->addWidget(insert, 5, 1);

    // idToggled fires for the button being unchecked as well as for the one being checked;
    // reacting only to "on" updates the fields once per change.
    connect(m_kinds, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            showFieldsOfKind();
    });
    // textEdited comes only from typing, not from setText, so the clamping in correctPitch does
    // not trigger itself again.
    connect(m_pitch, &QLineEdit::textEdited, this, &InsertEventDialog::correctPitch);
    connect(m_browse, &QPushButton::clicked, this, &InsertEventDialog::browse);
    connect(insert, &QPushButton::clicked, this, &InsertEventDialog::insertEvent);
    // Checking the starting kind fires idToggled; the direct call below then makes sure the fields
    // match that kind as the dialog opens.
    selectKind(eventkind::PolyAfterTouch);
    showFieldsOfKind();
}

void InsertEventDialog::setPlace(std::function<int()> column, std::function<int()> channel)
{
    m_column = std::move(column);
    m_channel = std::move(channel);
}

void InsertEventDialog::selectKind(int kind)
{
    // A kind with no button is ignored and the current choice stays.
    if (QAbstractButton* b = m_kinds->button(kind))
        b->setChecked(true);
}

// The id of the checked button, which is the kind; -1 only when no button is checked.
int InsertEventDialog::kind() const { return m_kinds->checkedId(); }

void InsertEventDialog::showFieldsOfKind()
{
    const int k = kind();
    // These comparisons rely on the order of the eventkind numbers: the first data field shows for
    // every kind up to ChannelAfterTouch, the second for every kind up to ProgramChange.
    m_firstData->setVisible(k <= eventkind::ChannelAfterTouch);
    m_secondData->setVisible(k <= eventkind::ProgramChange);
    // Only the controller names its two fields; the three kinds below share the single
    // "Parámetros" header in the same row.
    m_firstLabel->setVisible(k == eventkind::Controller);
    m_secondLabel->setVisible(k == eventkind::Controller);
    m_parametersLabel->setVisible(k == eventkind::PolyAfterTouch || k == eventkind::ProgramChange ||
                                  k == eventkind::ChannelAfterTouch);
    m_pitchLabel->setVisible(k == eventkind::PitchWheel);
    m_pitch->setVisible(k == eventkind::PitchWheel);
    // Media kinds show only the file row; message() reads none of the number fields for them.
    const bool media = eventkind::isMedia(std::uint8_t(k));
    m_fileLabel->setVisible(media);
    m_fileName->setVisible(media);
    m_browse->setVisible(media);
}

void InsertEventDialog::correctPitch(const QString& text)
{
    // Empty text and a lone minus sign are steps on the way to typing a negative number, so they
    // are left alone rather than reported.
    if (text.isEmpty() || text == QLatin1String("-"))
        return;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok) {
        core::showMessage(QStringLiteral("Lumisona"), QStringLiteral("Ingrese un numero válido"), core::MsgButtons::Ok,
                          0, core::MsgIcon::Warning);
        return;
    }
    // Out-of-range values are replaced by the nearest bound: typing "9000" becomes "8191" and
    // "-9000" becomes "-8192". Text within range stays as typed.
    if (value > 8191)
        m_pitch->setText(QStringLiteral("8191"));
    else if (value < -8192)
        m_pitch->setText(QStringLiteral("-8192"));
}

void InsertEventDialog::browse()
{
    // Every non-media kind starts the chooser on sound files; only a selected video kind starts it
    // on video.
    const int k = kind() == eventkind::Video ? eventkind::Video : eventkind::Audio;
    std::optional<std::pair<QString, int>> chosen;
    // An injected chooser gets the starting kind and returns the file and its kind directly,
    // without a dialog.
    if (m_chooseFile) {
        chosen = m_chooseFile(k);
    } else {
        // The music folder when there is one, else the home folder.
        QString folder = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
        // writableLocation may name a folder that does not exist yet, so whether it exists decides
        // the fallback to the home folder.
        if (!QDir(folder).exists())
            folder = QDir::homePath();
        QFileDialog dialog(this, QStringLiteral("Abrir Archivo Multimedia"), folder);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters({AudioFilter, VideoFilter});
        dialog.selectNameFilter(k == eventkind::Video ? VideoFilter : AudioFilter);
        // The filter chosen in the dialog chooses the kind.
        connect(&dialog, &QFileDialog::filterSelected, this, [this](const QString& filter) {
            // Switching filters inside the dialog changes the selected kind at once, even if the
            // dialog is cancelled afterwards.
            selectKind(filter == VideoFilter ? eventkind::Video : eventkind::Audio);
        });
        // Only the first selected file is used; ExistingFile mode lets the user pick a single
        // existing file.
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = std::pair(dialog.selectedFiles().front(),
                               dialog.selectedNameFilter() == VideoFilter ? eventkind::Video : eventkind::Audio);
    }
    // A cancelled choice leaves the file name as it was, and the kind as the last filter switch
    // set it.
    if (!chosen)
        return;
    // The kind follows the filter the file was chosen under, so picking under the video filter
    // turns a sound event into a video event.
    selectKind(chosen->second);
    m_fileName->setText(QDir::toNativeSeparators(chosen->first));
}

std::optional<std::uint32_t> InsertEventDialog::message(int channel) const
{
    // Only the low four bits of the channel are kept, so 17 becomes 1 and the status byte cannot
    // spill into the data bytes.
    const std::uint32_t ch = std::uint32_t(channel & 0x0F);
    const int k = kind();
    // A media event carries only its channel; insertEvent passes the file name separately.
    if (eventkind::isMedia(std::uint8_t(k)))
        return ch;
    if (k == eventkind::PitchWheel) {
        bool ok = false;
        const int v = m_pitch->text().trimmed().toInt(&ok);
        if (!ok || v < -8192 || v > 8191)
            return std::nullopt;
        // The signed offset -8192..8191 becomes 0..16383, which is then split into a low and a
        // high seven-bit byte.
        const std::uint32_t shifted = std::uint32_t(v + 8192);
        // Example: v = 0 gives shifted 8192, low byte 8192 % 128 = 0 and high byte 8192 / 128 =
        // 64, so channel 2 yields 0xE0 + 2 + 64 * 65536. The bounds -8192 and 8191 give the bytes
        // 0/0 and 127/127.
        return 0xE0 + ch + (shifted % 128) * 256 + (shifted / 128 % 128) * 65536;
    }
    const std::optional<std::uint32_t> a = dataByte(m_firstData);
    // Channel aftertouch has one data byte, so the second field is not read and its byte is 0
    // whatever the field holds.
    const std::optional<std::uint32_t> b =
        k == eventkind::ChannelAfterTouch ? std::optional<std::uint32_t>(0) : dataByte(m_secondData);
    if (!a || !b)
        return std::nullopt;
    // The status is 0xA0 plus 16 for each kind number, so kind k on channel 3 with bytes 60 and
    // 100 gives 0xA0 + 16k + 3 + 60 * 256 + 100 * 65536.
    return 0xA0 + 16 * std::uint32_t(k) + ch + *a * 256 + *b * 65536;
}

bool InsertEventDialog::insertEvent()
{
    const int k = kind();
    // The channel and column are read only now, when the button is pressed, so they reflect the
    // slider and the play position at that moment.
    const std::optional<std::uint32_t> m = message(m_channel ? m_channel() : 0);
    if (!m) {
        sorry();
        return false;
    }
    const QString file = m_fileName->text().trimmed();
    // A media event must name a file; this check runs after message(), which always succeeds for
    // media kinds.
    if (eventkind::isMedia(std::uint8_t(k)) && file.isEmpty()) {
        core::showMessage(QStringLiteral("Sorry. No logro entender."),
                          QStringLiteral("Elija el archivo de sonido o de video con \"Buscar\"."), core::MsgButtons::Ok,
                          0, core::MsgIcon::Warning);
        return false;
    }
    // Number events are passed an empty file name, so text left in the hidden file field is never
    // stored with them.
    const SpecialEventList::InsertOutcome outcome = m_events.insert(
        std::uint8_t(k), *m, m_column ? m_column() : 0, eventkind::isMedia(std::uint8_t(k)) ? file : QString(), false);
    // Inserted and Replaced both count as success; any other result keeps the dialog open and
    // returns false.
    if (outcome.result != SpecialEventList::InsertResult::Inserted &&
        outcome.result != SpecialEventList::InsertResult::Replaced) {
        // The user asked for this one: told every time, not only the first (as recording does).
        if (outcome.result == SpecialEventList::InsertResult::ListFull ||
            outcome.result == SpecialEventList::InsertResult::MediaTableFull)
            core::showMessage(QStringLiteral("Lumisona"), SpecialEventList::refusalText(outcome.result),
                              core::MsgButtons::Ok, 0, core::MsgIcon::Warning);
        else if (outcome.result == SpecialEventList::InsertResult::ColumnOutOfRange)
            core::showMessage(
                QStringLiteral("Lumisona"),
                QStringLiteral("Los eventos especiales van de la columna 0 a la %1.").arg(SpecialEventList::MaxColumn),
                core::MsgButtons::Ok, 0, core::MsgIcon::Warning);
        // Refusals not named above return false without a message box.
        return false;
    }
    // Emitted only after the list has accepted the event, so listeners redraw once per insertion.
    emit inserted();
    close();
    return true;
}

} // namespace lumisona::events
