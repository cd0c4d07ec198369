#pragma once

#include <QAbstractTableModel>
#include <QDialog>

#include <functional>
#include <map>
#include <vector>

#include "events/SpecialEventList.h"

class QTableView;

namespace lumisona::events {

// The special events as the table of "Eventos especiales" shows them: a row each (one
// empty row for an empty list), and what the user typed into a row until it is stored.
class EventListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Number, Time, Channel, Kind, Parameters, Second, ColumnCount };

    explicit EventListModel(SpecialEventList& events, QObject* parent = nullptr);

    // The table is made again from the list; what was typed and not stored is forgotten.
    void rebuild();
    // The list changed outside the table (recording added events): the rows follow it, and
    // what was typed stays with its event while that is still there. Returns the row that
    // now shows the event `row` showed, or the nearest row when it is gone.
    int follow(int row);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // A cell's text as the table shows it (typed or from the event).
    QString cellText(int row, int column) const;
    // The row's cells into its event; `storedRow` is the row the event then stands in (a
    // new column out of order takes it to its column's place). False, and `problem` says
    // why, when a cell does not hold a number in range; the event is then left as it was.
    bool storeRow(int row, QString& problem, int& storedRow);
    // A copy of the row's event goes before it, in the same column; on an empty list the
    // row first becomes a controller event at `column`.
    void duplicateRow(int row, int column);
    void deleteRow(int row);
    // The kind alone, one up or down within 0..6. Like a typed cell it waits for Enter,
    // which stores it with the event word it needs: the event keeps its kind and word until
    // then (a kind that does not match its word would be written as a broken message).
    void stepKind(int row, int step);
    int eventCount() const { return int(m_events.size()); }

private:
    // The event a row shows, in the list as it is now (the list may have changed since the
    // table was made); -1 when it is no longer there.
    int liveIndex(int row) const;
    // The kind the row shows: stepped and not yet stored, or its event's.
    std::uint8_t kindShown(int row) const;

    SpecialEventList& m_list;
    std::vector<SpecialEvent> m_events;
    std::map<std::pair<int, int>, QString> m_typed;
};

// "Eventos especiales": the list in a table whose rows are edited in place. Enter stores
// a row, Insert duplicates its event, Delete deletes it; the kind steps with + and - of
// the number pad or the arrows beside it. The main window waits while it shows.
class EventListWindow : public QDialog {
    Q_OBJECT
public:
    explicit EventListWindow(SpecialEventList& events, QWidget* parent = nullptr);

    // The play pointer's column, for an event made on an empty list.
    void setPointer(std::function<int()> pointer) { m_pointer = std::move(pointer); }
    EventListModel& model() const { return *m_model; }
    QTableView& table() const { return *m_table; }
    // A key on the selected row, as from the keyboard.
    void pressKey(int key);
    // The list changed while the window may be open: the table follows, the selection stays
    // on its event.
    void followList();

signals:
    // After every key and on closing: the markers are to be drawn again.
    void listChanged();
    // An event was stored, duplicated, deleted or changed its kind.
    void eventsEdited();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int selectedRow() const;

    EventListModel* m_model;
    QTableView* m_table;
    std::function<int()> m_pointer;
};

} // namespace lumisona::events
