#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QHash>

#include <array>
#include <functional>

class MidiPorts;
class QCheckBox;
class QComboBox;
class QPushButton;
class QSlider;
class TMididevices;
class KeyPicture;

// "Instrumentos": the channel setup of the 16 colour channels, kept in the controls of
// row c (instrument, MIDI channel of program changes and test notes, output device,
// on/off, pan, volume). Changing a control sends its MIDI message at once.
class TSelInst : public QDialog {
    Q_OBJECT
public:
    static constexpr int Channels = 16;

    TSelInst(MidiPorts& ports, TMididevices& devices, QWidget* parent = nullptr);

    // Start-up: loads the settings (through loadSettings), opens the saved devices and
    // sends every channel's setup.
    void FormCreate(const std::function<void()>& loadSettings);

    void ComboBox1Change(int channel);
    void ComboBox1DblClick(int channel);
    void ComboBox17DblClick(int channel);
    void ComboBox33Change(int channel);
    void ComboBox33DblClick(int channel);
    void CheckBox3Click(int channel);
    void CheckBox3MouseDown(int channel, Qt::MouseButton button);
    void TrackBar1Change();
    void TrackBar17Change();
    void Image1MouseDown(int channel, Qt::MouseButton button);
    void Image1MouseUp(int channel);
    void CheckBox1Click();
    void CheckBox2Click();
    void Button1Click();
    void Button2Click();
    void BitBtn1Click();
    void CheckOutdevs();

    // The stored "Percusion" states; a change reloads that channel's list.
    void setPercussion(bool channel10, bool channel16);
    // Bar positions set from code, without sending anything.
    void setPan(int channel, int position);
    void setVolume(int channel, int position);

    // The output device of a channel (its device list's item index), -1 when none.
    int deviceOf(int channel) const;
    bool channelEnabled(int channel) const;
    // The colour the device list of a channel is shown in (red when its device is not used).
    QColor deviceListColour(int channel) const;

    std::array<QComboBox*, Channels> instrumentLists{}; // ComboBox1..ComboBox16
    std::array<QComboBox*, Channels> channelLists{};    // ComboBox17..ComboBox32
    std::array<QComboBox*, Channels> deviceLists{};     // ComboBox33..ComboBox48
    std::array<QCheckBox*, Channels> enableBoxes{};     // CheckBox3..CheckBox18
    std::array<QSlider*, Channels> panBars{};           // TrackBar1..TrackBar16
    std::array<QSlider*, Channels> volumeBars{};        // TrackBar17..TrackBar32
    std::array<KeyPicture*, Channels> keyPictures{};
    QCheckBox* CheckBox1 = nullptr; // "Percusion" of channel 10
    QCheckBox* CheckBox2 = nullptr; // "Percusion" of channel 16
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* BitBtn1 = nullptr;

    // Where the program's list files are; the program's own folder unless a test says otherwise.
    QString programDir;

    // Links to the rest of the program.
    std::function<void(int channel, bool on)> mirrorEnable;               // main window's colour box
    std::function<void(int channel, const QColor& colour)> colourChannelBox; // main window's colour box
    std::function<bool()> sendInstruments;                                // "Programar instrumentos"
    std::function<void()> sendTempo;                                      // the tempo change handler
    std::function<void()> applyMidiEcho;                                  // the main window's echo setting

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildRow(int channel, class QGridLayout* grid);
    void listDoubleClicked(QObject* list);
    void fillDeviceList(int channel);
    // A channel's own MIDI channel and its default instrument, chosen without sending.
    void chooseDefaults(int channel);
    // The device list refilled with the reference device chosen, the program sent to it,
    // the instrument list coloured.
    void routeToReference(int channel);
    void sendProgram(int channel);
    // A controller with each channel's bar position, on each channel's own number.
    void sendToAllChannels(std::uint8_t controller, const std::array<QSlider*, Channels>& bars);
    void reloadPercussionList(int channel, QCheckBox* box, bool channel10);
    void colourInstrumentList(int channel);

    MidiPorts& m_ports;
    TMididevices& m_devices;
    // Double clicks on the lists: the popup of each list, and the last list pressed.
    QHash<QObject*, QComboBox*> m_popupOwner;
    QComboBox* m_lastPressed = nullptr;
    QElapsedTimer m_pressTimer;
};
