/*
 * Shows the special event list in an editable table dialog and writes the user's row edits back to
 * it. EventListModel keeps a snapshot of the list's events and a map of typed cell texts keyed by
 * row and column; cells show typed text over the snapshot until Enter runs storeRow, which checks
 * every cell, builds the event word and hands it to SpecialEventList::set. Because the list can
 * change behind the snapshot, rows are matched back to list indices by equal events, or by a
 * replacement at the same column, channel and kind. EventListWindow turns keys and buttons into
 * pressKey calls on the selected row and emits listChanged after each.
 */
#include "events/view/EventListWindow.h"

#include "core/Messages.h"
#include "ui/Accessible.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace lumisona::events {

namespace {

constexpr std::uint32_t DefaultEvent = 0x7007B0; // controller 7 (volume) at 112 on channel 1

// Kinds 0 to 3 are shown and stored with two byte-sized parameters in the Parameters and Second
// columns; pitch wheel and the media kinds are handled apart.
bool isMidiKind(std::uint8_t kind) { return kind <= eventkind::ChannelAfterTouch; }

// Joins two 7-bit data bytes, bits 16..22 as the high part and bits 8..14 as the low part, and
// centres them on zero: high 64 and low 0 give 64*128 + 0 - 8192 = 0, while high 127 and low 127
// give 8191.
int pitchOf(std::uint32_t event) { return int(event >> 16 & 0x7F) * 128 + int(event >> 8 & 0x7F) - 8192; }

// Where the event at `row` of `from` is in `to`: the same occurrence of an equal event (equal
// events are interchangeable); -1 when `to` has no such one.
int sameEventIn(const std::vector<SpecialEvent>& from, int row, const std::vector<SpecialEvent>& to)
{
    if (row < 0 || row >= int(from.size()))
        return -1;
    const SpecialEvent& shown = from[std::size_t(row)];
    // Counts the equal events before row so that duplicates map in order: with from = [A, B, A]
    // and row 2 the occurrence is 1, so the second A in `to` is returned.
    int occurrence = int(std::count(from.begin(), from.begin() + row, shown));
    for (std::size_t i = 0; i < to.size(); ++i)
        if (to[i] == shown && occurrence-- == 0)
            return int(i);
    return -1;
}

// The event of `to` that took the place of the one at `row` of `from` when that one is gone: the
// list replaces an event with a new one of its kind at its column and channel (a recorded
// controller does).
int replacementIn(const std::vector<SpecialEvent>& from, int row, const std::vector<SpecialEvent>& to)
{
    if (row < 0 || row >= int(from.size()))
        return -1;
    const SpecialEvent& gone = from[std::size_t(row)];
    // A candidate must match the gone event's column, channel and kind, and it must appear more
    // often in `to` than in `from`, so an event that was already there before is never taken as
    // the replacement.
    for (std::size_t i = 0; i < to.size(); ++i)
        if (to[i].column == gone.column && to[i].channel == gone.channel && to[i].kindNumber() == gone.kindNumber() &&
            std::count(to.begin(), to.end(), to[i]) > std::count(from.begin(), from.end(), to[i]))
            return int(i);
    return -1;
}

// Where the row shown at `row` of `from` is in `to`: its event, or what replaced it.
int followedIn(const std::vector<SpecialEvent>& from, int row, const std::vector<SpecialEvent>& to)
{
    const int same = sameEventIn(from, row, to);
    return same >= 0 ? same : replacementIn(from, row, to);
}

} // namespace

EventListModel::EventListModel(SpecialEventList& events, QObject* parent) : QAbstractTableModel(parent), m_list(events)
{
    rebuild();
}

void EventListModel::rebuild()
{
    beginResetModel();
    m_events = m_list.events();
    // Every typed cell is dropped, because typed cells are keyed by row and after the reset the
    // rows may show other events.
    m_typed.clear();
    endResetModel();
}

int EventListModel::follow(int row)
{
    const std::vector<SpecialEvent> now = m_list.events();
    // Each typed cell moves to the row its event now occupies; cells whose event can no longer be
    // found are dropped.
    std::map<std::pair<int, int>, QString> typed;
    for (const auto& [cell, text] : m_typed)
        if (const int moved = followedIn(m_events, cell.first, now); moved >= 0)
            typed[{moved, cell.second}] = text;
    const int shown = followedIn(m_events, row, now);
    beginResetModel();
    m_events = now;
    m_typed = std::move(typed);
    endResetModel();
    // When the shown event is gone, the old row number is clamped into the new table; rowCount is
    // at least 1, so the range never inverts.
    return shown >= 0 ? shown : std::clamp(row, 0, rowCount() - 1);
}

// Matches by equal event and occurrence rather than by row number, so an edit or deletion still
// reaches the same event after recording shifted the indices.
int EventListModel::liveIndex(int row) const { return sameEventIn(m_events, row, m_list.events()); }

std::uint8_t EventListModel::kindShown(int row) const
{
    // A stepped kind is kept in m_typed as its display name and turned back into a number by
    // comparing it with the names of kinds 0..6; text that matches no name falls back to the
    // event's own kind.
    if (const auto typed = m_typed.find({row, Kind}); typed != m_typed.end())
        for (std::uint8_t kind = 0; kind <= eventkind::Video; ++kind)
            if (eventkind::name(kind) == typed->second)
                return kind;
    return row >= 0 && row < int(m_events.size()) ? m_events[std::size_t(row)].kindNumber() : 0;
}

int EventListModel::rowCount(const QModelIndex& parent) const
{
    // An empty list still shows one row, so the table has a current cell from which Insert can
    // make the first event.
    return parent.isValid() ? 0 : std::max(1, int(m_events.size()));
}

int EventListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QString EventListModel::cellText(int row, int column) const
{
    if (const auto typed = m_typed.find({row, column}); typed != m_typed.end())
        return typed->second;
    if (row < 0 || row >= int(m_events.size()))
        return {};
    const SpecialEvent& e = m_events[std::size_t(row)];
    // The parameter columns follow the shown kind, so a stepped but unstored kind changes how the
    // same event word is displayed.
    const std::uint8_t kind = kindShown(row);
    switch (column) {
    case Number:
        return QString::number(row + 1);
    case Time:
        return QString::number(e.column);
    case Channel:
        return QString::number(e.channel);
    case Kind:
        return eventkind::name(kind);
    case Parameters:
        // Kinds 0..3 show the first data byte (bits 8..15), pitch wheel shows the signed 14-bit
        // value, and audio and video show the media name selected by bits 24..31 of kind.
        if (isMidiKind(kind))
            return QString::number(e.event >> 8 & 0xFF);
        if (kind == eventkind::PitchWheel)
            return QString::number(pitchOf(e.event));
        return m_list.mediaName(e.mediaIndex());
    case Second:
        return isMidiKind(kind) ? QString::number(e.event >> 16 & 0xFF) : QString();
    }
    return {};
}

QVariant EventListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return cellText(index.row(), index.column());
}

QVariant EventListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const titles[] = {" ", "Tiempo", "Canal", "Tipo", "Parámetros", ""};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(titles[section]) : QVariant();
}

Qt::ItemFlags EventListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only rows backed by an event accept typing, and only in Time, Channel, Parameters and
    // Second; the number column is derived and the kind changes through stepKind.
    if (index.row() < int(m_events.size()) && (index.column() == Time || index.column() == Channel ||
                                               index.column() == Parameters || index.column() == Second))
        f |= Qt::ItemIsEditable;
    return f;
}

bool EventListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // Typed text goes only into m_typed; the list is untouched until storeRow, and rebuild throws
    // the text away.
    m_typed[{index.row(), index.column()}] = value.toString();
    emit dataChanged(index, index);
    return true;
}

bool EventListModel::storeRow(int row, QString& problem, int& storedRow)
{
    storedRow = row;
    if (row < 0 || row >= int(m_events.size()))
        return false;
    SpecialEvent e = m_events[std::size_t(row)];
    const std::uint8_t kind = kindShown(row);
    // The low byte of kind takes the shown kind, while the media index in bits 24..31 is kept.
    e.kind = (e.kind & ~0xFFu) | kind;
    // Every cell is read before the event changes.
    auto number = [&](int column, int low, int high, const QString& what, int& out) {
        const QString text = cellText(row, column).trimmed();
        bool ok = false;
        out = text.toInt(&ok);
        if (!ok) {
            problem = QStringLiteral("'%1' no es un número entero válido.").arg(text);
            return false;
        }
        if (out < low || out > high) {
            problem = QStringLiteral("%1 va de %2 a %3; %4 no cabe.").arg(what).arg(low).arg(high).arg(out);
            return false;
        }
        return true;
    };
    // Time is checked against 0..MaxColumn and channel against 0..15 before any parameter; the
    // first failing cell sets problem and stops the store.
    int column = 0, channel = 0, first = 0, second = 0;
    if (!number(Time, 0, SpecialEventList::MaxColumn, QStringLiteral("El tiempo"), column) ||
        !number(Channel, 0, 15, QStringLiteral("El canal"), channel))
        return false;
    if (isMidiKind(kind)) {
        if (!number(Parameters, 0, 127, QStringLiteral("El primer parámetro"), first) ||
            !number(Second, 0, 127, QStringLiteral("El segundo parámetro"), second))
            return false;
        // The status byte is 0xA0 + 16*kind + channel, followed by the first and second parameter
        // bytes: kind 1, channel 0, first 7 and second 112 give 0xB0 + 7*256 + 112*65536 =
        // 0x7007B0.
        e.event =
            0xA0u + 16u * kind + std::uint32_t(channel) + std::uint32_t(first) * 256 + std::uint32_t(second) * 65536;
    } else if (kind == eventkind::PitchWheel) {
        if (!number(Parameters, -8192, 8191, QStringLiteral("El Pitch Wheel"), first))
            return false;
        // Offsets the signed value into 0..16383 and splits it into two 7-bit bytes: -8192 gives v
        // = 0, and 0 gives v = 8192, which is low byte 0 and high byte 64.
        const std::uint32_t v = std::uint32_t(first + 8192);
        e.event = 0xE0u + std::uint32_t(channel) + (v % 128) * 256 + (v / 128 % 128) * 65536;
    } else {
        // Audio and video skip the parameter cells; their word is only the media flag, and the
        // file is still chosen by the kept media index.
        e.event = eventkind::MediaEventWord;
    }
    e.column = column;
    e.channel = channel;
    // The index is looked up after the cells are checked and is matched by the snapshot event, so
    // a list changed by recording in the meantime still has the right event updated.
    const int index = liveIndex(row);
    if (index < 0) {
        problem = QStringLiteral("El evento de esa fila ya no está en la lista.");
        rebuild();
        return false;
    }
    // set may move the event to the first place of its column, and storedRow then follows it; when
    // set returns nothing, storedRow stays at row.
    const std::optional<int> stored = m_list.set(index, e);
    rebuild();
    if (stored)
        storedRow = *stored;
    return true;
}

void EventListModel::duplicateRow(int row, int column)
{
    if (m_events.empty()) {
        // The empty row becomes an event first, and then it is copied.
        for (int i = 0; i < 2; ++i)
            m_list.insert(eventkind::Controller, DefaultEvent, column, QString(), true);
    } else if (liveIndex(row) >= 0) {
        const SpecialEvent& e = m_events[std::size_t(row)];
        const QString file = eventkind::isMedia(e.kindNumber()) ? m_list.mediaName(e.mediaIndex()) : QString();
        // For media events the channel is passed as the message instead of the event word,
        // together with the file name looked up by the media index.
        const std::uint32_t message = eventkind::isMedia(e.kindNumber()) ? std::uint32_t(e.channel) : e.event;
        m_list.insert(e.kindNumber(), message, e.column, file, true);
    }
    rebuild();
}

void EventListModel::deleteRow(int row)
{
    if (const int index = liveIndex(row); index >= 0)
        m_list.remove(index);
    rebuild();
}

void EventListModel::stepKind(int row, int step)
{
    if (row < 0 || row >= int(m_events.size()))
        return;
    const int kind = kindShown(row);
    // Stepping stops at kind 0 and at Video instead of wrapping around.
    if ((step > 0 && kind >= eventkind::Video) || (step < 0 && kind <= 0))
        return;
    m_typed[{row, Kind}] = eventkind::name(std::uint8_t(kind + (step > 0 ? 1 : -1)));
    // The whole row is refreshed because the Parameters and Second columns depend on the shown
    // kind.
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

EventListWindow::EventListWindow(SpecialEventList& events, QWidget* parent)
    : QDialog(parent), m_model(new EventListModel(events, this)), m_table(new QTableView(this))
{
    setObjectName(QStringLiteral("EventListWindow"));
    setWindowTitle(QStringLiteral("Eventos especiales"));
    setWindowModality(Qt::ApplicationModal); // the main window waits while it shows
    m_table->setObjectName(QStringLiteral("eventTable"));
    ui::accessible::describe(
        m_table, QStringLiteral("Eventos especiales"),
        QStringLiteral("Doble clic para cambiar una celda; Intro guarda la fila, Insert la duplica, "
                       "Supr la borra"));
    m_table->setModel(m_model);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(20);
    // Editing starts only on a double click or the platform's edit key, so other keys stay with
    // the event filter.
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    const int widths[] = {38, 52, 36, 127, 98, 99};
    for (int c = 0; c < EventListModel::ColumnCount; ++c)
        m_table->setColumnWidth(c, widths[c]);
    // Sends the table's key presses through eventFilter, so Enter, Insert and Delete act on rows
    // instead of only on the view.
    m_table->installEventFilter(this);

    auto* kindUp = new QToolButton(this);
    kindUp->setObjectName(QStringLiteral("kindUpButton"));
    kindUp->setArrowType(Qt::UpArrow);
    ui::accessible::describe(kindUp, QStringLiteral("Tipo siguiente"),
                             QStringLiteral("Cambiar el tipo del evento elegido al siguiente"));
    auto* kindDown = new QToolButton(this);
    kindDown->setObjectName(QStringLiteral("kindDownButton"));
    kindDown->setArrowType(Qt::DownArrow);
    ui::accessible::describe(kindDown, QStringLiteral("Tipo anterior"),
                             QStringLiteral("Cambiar el tipo del evento elegido al anterior"));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Tipo:"), this));
    row->addWidget(kindUp);
    row->addWidget(kindDown);
    row->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addLayout(row);
    resize(480, 360);

    auto step = [this](int by) {
        // Shown in the row; the list changes when Enter stores it.
        const int current = selectedRow();
        m_model->stepKind(current, by);
        m_table->setCurrentIndex(m_model->index(current, EventListModel::Kind));
    };
    connect(kindUp, &QToolButton::clicked, this, [step] { step(+1); });
    connect(kindDown, &QToolButton::clicked, this, [step] { step(-1); });
    // Enter in a cell being edited stores the whole row.
    connect(m_table->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                // A delegate closes with this hint when its editor is left with Enter; the Return
                // press is queued so that it runs after the typed text has been committed and the
                // editor is gone, and storeRow then reads that text.
                if (hint == QAbstractItemDelegate::SubmitModelCache)
                    QMetaObject::invokeMethod(
                        this, [this] { pressKey(Qt::Key_Return); }, Qt::QueuedConnection);
            });
}

int EventListWindow::selectedRow() const
{
    const QModelIndex current = m_table->currentIndex();
    // Without a current cell the first row is used.
    return current.isValid() ? current.row() : 0;
}

void EventListWindow::pressKey(int key)
{
    const int row = selectedRow();
    // The column is kept so that the selection can return to the same cell after the model resets.
    const int column = std::max(0, m_table->currentIndex().column());
    int keep = row;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // keep receives the row where the stored event now stands, so the selection follows an
        // event that moved to another column's place.
        QString problem;
        if (m_model->storeRow(row, problem, keep))
            emit eventsEdited();
        else if (!problem.isEmpty())
            core::showMessage(QStringLiteral("Lumisona"), problem, core::MsgButtons::Ok, 0, core::MsgIcon::Error);
        break;
    }
    case Qt::Key_Insert:
        // Without a pointer callback, an event made on an empty list goes to column 0.
        m_model->duplicateRow(row, m_pointer ? m_pointer() : 0);
        emit eventsEdited();
        break;
    case Qt::Key_Delete:
        m_model->deleteRow(row);
        emit eventsEdited();
        // After a deletion the selection stays at the same row number, clamped to the new last
        // row.
        keep = std::min(row, m_model->rowCount() - 1);
        break;
    default:
        // Other keys, such as the arrows and plus or minus queued by eventFilter, reset the table
        // and lose any unstored typed text.
        m_model->rebuild();
        break;
    }
    m_table->setCurrentIndex(m_model->index(keep, column));
    emit listChanged();
}

void EventListWindow::followList()
{
    if (!isVisible()) // it reads the list when it opens
        return;
    const QModelIndex current = m_table->currentIndex();
    // A cell being typed into (Enter not yet pressed) keeps what was typed: it waits in its row
    // as a typed cell, and the editor opens again on it once the table has followed the list.
    QWidget* editor = nullptr;
    // An open editor is a visible line edit that is a direct child of the viewport; the last
    // visible one found is used.
    for (auto* open : m_table->viewport()->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
        if (open->isVisible())
            editor = open;
    const bool editing = current.isValid() && editor;
    // The editor's text goes into m_typed through setData before follow resets the model, so
    // follow can carry it to the event's new row.
    if (editing)
        m_table->itemDelegate()->setModelData(editor, m_model, current);
    const int row = m_model->follow(current.isValid() ? current.row() : 0);
    const QModelIndex now = m_model->index(row, std::max(0, current.column()));
    m_table->setCurrentIndex(now);
    // Reopens the editor on the moved cell, starting from the typed text now kept for that cell.
    if (editing)
        m_table->edit(now);
}

bool EventListWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_table && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter in a cell's editor reaches the table too; the closing editor stores the row.
        if (QApplication::focusWidget() != m_table && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter))
            return QDialog::eventFilter(watched, event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Insert:
        case Qt::Key_Delete:
            pressKey(key->key());
            // These keys are consumed so that the view does not act on them as well.
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Plus:
        case Qt::Key_Minus: {
            // The move happens first; what was typed and not stored is then forgotten.
            const bool handled = QDialog::eventFilter(watched, event);
            // Queued so that it runs after the view has handled the key and moved the current
            // cell; pressKey then resets the table at the new position.
            QMetaObject::invokeMethod(
                this, [this, pressed = key->key()] { pressKey(pressed); }, Qt::QueuedConnection);
            return handled;
        }
        default:
            // Any other key goes on to the view, and listChanged is queued so that markers are
            // redrawn after the key has taken effect.
            QMetaObject::invokeMethod(this, &EventListWindow::listChanged, Qt::QueuedConnection);
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void EventListWindow::showEvent(QShowEvent* event)
{
    // Opening always reads the list again, because followList does nothing while the window is
    // hidden.
    m_model->rebuild();
    m_table->setCurrentIndex(m_model->index(0, EventListModel::Time));
    QDialog::showEvent(event);
}

void EventListWindow::hideEvent(QHideEvent* event)
{
    // Closing always asks for the markers to be redrawn, whatever was stored while the window was
    // open.
    emit listChanged();
    QDialog::hideEvent(event);
}

} // namespace lumisona::events
