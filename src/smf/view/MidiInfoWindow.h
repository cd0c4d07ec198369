#pragma once

#include <QDialog>

class QLineEdit;
class QListWidget;

namespace lumisona::smf {

struct MidiFileTexts;

// "Información": the texts of the MIDI files read, added to and never cleared.
class MidiInfoWindow : public QDialog {
    Q_OBJECT
public:
    explicit MidiInfoWindow(QWidget* parent = nullptr);
    void add(const MidiFileTexts& texts);

private:
    QLineEdit* m_copyright;
    QListWidget* m_trackNames;
    QListWidget* m_instruments;
    QListWidget* m_notes;
};

} // namespace lumisona::smf
