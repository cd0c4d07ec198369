#pragma once

#include "core/MidiVocabulary.h"

#include <QDialog>
#include <QElapsedTimer>

#include <array>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QPushButton;
class QSlider;

namespace lumisona::ui {
class KeyPicture;
} // namespace lumisona::ui

namespace lumisona::midi {

class ChannelSetup;

// "Instrumentos": a view of the channel setup, one row per colour channel (instrument,
// device, MIDI channel of program changes and test notes, on/off, pan, volume, test
// note keys). What the user changes goes to the setup, which sends it.
class InstrumentsDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int Channels = midi::Channels;

    explicit InstrumentsDialog(ChannelSetup& channels, QWidget* parent = nullptr);

    // The colour a channel's device list is shown in (red when its device is not used).
    QColor deviceListColour(int channel) const;

signals:
    // "Dispositivos MIDI".
    void devicesRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        QComboBox* instrument = nullptr;
        QComboBox* programChannel = nullptr;
        QComboBox* device = nullptr;
        QCheckBox* enabled = nullptr;
        QSlider* pan = nullptr;
        QSlider* volume = nullptr;
        ui::KeyPicture* keys = nullptr;
    };

    void buildRow(int channel, QGridLayout* grid);
    void connectRow(int channel);
    void showChannel(int channel);
    void showInstrumentNames(int channel);
    void showDevices();
    void choosePercussion(int channel, bool on);
    bool listPressed(QObject* watched, QEvent* event);
    bool popupReleased(QObject* watched, QEvent* event);
    void listDoubleClicked(QComboBox* list);

    ChannelSetup& m_channels;
    std::array<Row, Channels> m_rows{};
    QCheckBox* m_percussion10Box = nullptr;
    QCheckBox* m_percussion16Box = nullptr;
    // Double clicks on the lists: the last press on a list's own field, and when.
    QComboBox* m_lastPressed = nullptr;
    QElapsedTimer m_pressTimer;
    // A pick on an open list: the item pressed, chosen when the button comes up on it.
    QComboBox* m_pickList = nullptr;
    int m_pickRow = -1;
};

} // namespace lumisona::midi
