#pragma once

#include "core/MidiVocabulary.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "midi/ChannelState.h"

#include <array>
#include <cstdint>

namespace lumisona::midi {

class MidiPortBank;

// The rules of the sixteen colour channels' setup and what sends it: program changes, pan
// and volume, test notes, solo and mute. The values belong to the score (it loads and
// saves them with the files); this works on them in place. The instruments dialog and the
// main window's channel boxes show them.
//
// Threading: user-interface thread only.
class ChannelSetup : public QObject {
    Q_OBJECT
public:
    static constexpr int Channels = midi::Channels;
    // The channels whose "Percusion" box can swap their instrument names for drum kits.
    static constexpr int DrumChannel10 = 9;
    static constexpr int DrumChannel16 = 15;

    ChannelSetup(MidiPortBank& ports, ChannelValues& values, QObject* parent = nullptr);

    const ChannelState& channel(int c) const { return m_channels[std::size_t(c)]; }
    const MidiPortBank& ports() const { return m_ports; }
    // The names a channel chooses its instrument from (item index = program).
    const QStringList& instrumentNames(int c) const { return m_names[std::size_t(c)]; }
    bool percussion(int c) const;
    // How many devices a channel can choose from: the output devices, at most eight.
    int deviceChoices() const;
    // Whether a channel's device is one the program uses.
    bool deviceUsed(int c) const;

    // Changes without sending. An instrument past the channel's names leaves no choice.
    void setInstrument(int c, int instrument);
    void setProgramChannel(int c, int midiChannel);
    void setDevice(int c, int device);
    void setEnabled(int c, bool enabled);
    void setPan(int c, int position);
    void setVolume(int c, int position);

    // A double click on a list: one channel's choice copied to all sixteen, nothing sent.
    void copyInstrumentToAll(int c);
    void copyProgramChannelToAll(int c);
    // The device is copied and then handled as a device change (see changeDevice).
    void copyDeviceToAll(int c);
    // Right press on a channel's box: that channel alone; middle press: all but it.
    void solo(int c);
    void mute(int c);

    // The user chose an instrument: its program change goes out.
    void changeInstrument(int c, int instrument);
    // The user chose a device: the device check runs and, when instruments are
    // programmed, the tempo is asked for again (tempoResendRequested).
    void changeDevice(int c, int device);
    // Pan or volume of every channel, each on its own channel number, on its device.
    void sendPans() const;
    void sendVolumes() const;
    // The program change of a channel, when its device is in use.
    void sendProgram(int c) const;
    // Test notes of the key pictures: 64 (left), 37 (right), 56 (middle) at velocity 80;
    // the release silences the channel's device.
    void playTestNote(int c, int note) const;
    void stopTestNote(int c) const;
    // A message on channel c's output device (a note while painting); nothing when the
    // channel has no device.
    void sendOnChannelDevice(int c, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) const;

    // "Programar instrumentos": programs are sent again whenever the devices change.
    void setSendInstruments(bool on) { m_sendInstruments = on; }
    bool sendInstruments() const { return m_sendInstruments; }
    // After the devices in use changed: every channel's program again (when instruments
    // are programmed), and the device marks refreshed. Some synthesizers lose program
    // changes that arrive back to back: the first goes at once and the others follow a
    // millisecond apart from the event loop, so the window never waits for them.
    void checkOutputDevices();

    // Start-up, once the devices are open: every channel to its defaults on the
    // reference device, programs sent, then the device check.
    void initialise();
    // "Opciones por defecto".
    void restoreDefaults();
    // The values were set from outside (a file was read): every view of a channel follows.
    void announceValues();

    // The folder of the list files "instlst.txt" and "drmlst.txt".
    void setListFolder(const QString& folder) { m_listFolder = folder; }
    QString listFolder() const { return m_listFolder; }
    // A "Percusion" box: channel c's names are read again, drum kits when on. The state
    // changes either way; an empty result means the names were read, otherwise it holds
    // the text to show under the title listFailureTitle().
    QString setPercussion(int c, bool on);
    static QString listFailureTitle();

signals:
    void channelChanged(int c);
    void instrumentNamesChanged(int c);
    void percussionChanged(int c, bool on);
    // The devices a channel can choose from, or whether they are used, changed.
    void devicesChanged();
    void tempoResendRequested();

private:
    ChannelState& state(int c) { return m_channels[std::size_t(c)]; }
    void change(int c, ChannelState next);
    void chooseDefaults(int c);
    void routeToReference(int c);
    void sendController(std::uint8_t controller, int ChannelState::*field) const;
    void sendNextProgram();

    MidiPortBank& m_ports;
    ChannelValues& m_channels;
    std::array<QStringList, Channels> m_names;
    bool m_percussion10 = true;
    bool m_percussion16 = false;
    bool m_sendInstruments = true;
    QString m_listFolder;
    QTimer m_programPacing; // the next channel's program, a millisecond after the last
    int m_nextProgram = Channels;
};

} // namespace lumisona::midi
