#pragma once

#include <QDialog>

class QProgressBar;

namespace lumisona::smf {

// "Grabando": what the MIDI save is doing, without buttons or a close box. It is modal, so
// no other command runs in the pauses in which it repaints.
class MidiSaveProgress : public QDialog {
    Q_OBJECT
public:
    explicit MidiSaveProgress(QWidget* parent);

    void setConverted(int percent);
    void setSaved(int percent);

protected:
    void reject() override {} // no way out but the end of the save

private:
    QProgressBar* m_converting;
    QProgressBar* m_saving;
};

} // namespace lumisona::smf
