/*
 * Holds each channel's settings and instrument name lists, and sends the matching MIDI messages to
 * the ports of a MidiPortBank. Every setter normalises its value and goes through change(), which
 * stores it and emits channelChanged only when the state differs. Device changes end in
 * checkOutputDevices(), which restarts a one-shot timer that sends one program change per timer
 * period, channel by channel. initialise() and restoreDefaults() set the defaults and route every
 * channel to the reference device. setPercussion swaps a drum channel between the program list and
 * the drum-kit list.
 */
#include "midi/ChannelSetup.h"

#include "core/MidiVocabulary.h"
#include "midi/InstrumentNames.h"
#include "midi/MidiPortBank.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace lumisona::midi {

namespace {

constexpr std::uint8_t TestNoteVelocity = 80;

} // namespace

ChannelSetup::ChannelSetup(MidiPortBank& ports, ChannelValues& values, QObject* parent)
    : QObject(parent), m_ports(ports), m_channels(values), m_listFolder(instruments::programDirectory())
{
    // The DrumChannel10 slot starts with the drum kit names; every other slot starts with the
    // program names.
    for (int c = 0; c < Channels; ++c)
        m_names[std::size_t(c)] = c == DrumChannel10 ? instruments::drumKitNames() : instruments::programNames();
    m_programPacing.setSingleShot(true);
    m_programPacing.setTimerType(Qt::PreciseTimer);
    // Single-shot with a 1 ms interval: sendNextProgram restarts it after each send, which spaces
    // the program changes apart.
    m_programPacing.setInterval(1);
    connect(&m_programPacing, &QTimer::timeout, this, &ChannelSetup::sendNextProgram);
}

void ChannelSetup::announceValues()
{
    // Emitted for every channel even when nothing changed, so views can fill themselves once.
    for (int c = 0; c < Channels; ++c)
        emit channelChanged(c);
}

bool ChannelSetup::percussion(int c) const
{
    // Only the two drum channels carry a percussion flag; any other channel reports false.
    return c == DrumChannel10 ? m_percussion10 : c == DrumChannel16 ? m_percussion16 : false;
}

int ChannelSetup::deviceChoices() const
{
    // Capped at the bank's Count even when the system has more outputs.
    return int(std::min<unsigned>(m_ports.system().outputDeviceCount(), MidiPortBank::Count));
}

bool ChannelSetup::deviceUsed(int c) const { return m_ports.outputSelected(channel(c).device); }

void ChannelSetup::change(int c, ChannelState next)
{
    // Equal states are dropped here, so repeating a setter with the same value emits nothing.
    if (next == channel(c))
        return;
    state(c) = next;
    emit channelChanged(c);
}

void ChannelSetup::setInstrument(int c, int instrument)
{
    ChannelState next = channel(c);
    // Out-of-range numbers become -1, meaning no choice: with a list of 128 names, both 130 and -3
    // store -1.
    next.instrument = instrument >= 0 && instrument < instrumentNames(c).size() ? instrument : -1;
    change(c, next);
}

void ChannelSetup::setProgramChannel(int c, int midiChannel)
{
    ChannelState next = channel(c);
    next.programChannel = midiChannel >= 0 && midiChannel < midi::Channels ? midiChannel : -1;
    change(c, next);
}

void ChannelSetup::setDevice(int c, int device)
{
    ChannelState next = channel(c);
    next.device = MidiPortBank::inRange(device) ? device : -1;
    change(c, next);
}

void ChannelSetup::setEnabled(int c, bool enabled)
{
    ChannelState next = channel(c);
    next.enabled = enabled;
    change(c, next);
}

void ChannelSetup::setPan(int c, int position)
{
    ChannelState next = channel(c);
    // Clamped into 0..DataMax, so -5 stores 0.
    next.pan = std::clamp(position, 0, int(midi::DataMax));
    change(c, next);
}

void ChannelSetup::setVolume(int c, int position)
{
    ChannelState next = channel(c);
    next.volume = std::clamp(position, 0, int(midi::DataMax));
    change(c, next);
}

void ChannelSetup::copyInstrumentToAll(int c)
{
    const int instrument = channel(c).instrument;
    for (int k = 0; k < Channels; ++k)
        setInstrument(k, instrument);
}

void ChannelSetup::copyProgramChannelToAll(int c)
{
    const int midiChannel = channel(c).programChannel;
    for (int k = 0; k < Channels; ++k)
        setProgramChannel(k, midiChannel);
}

void ChannelSetup::copyDeviceToAll(int c)
{
    const int device = channel(c).device;
    for (int k = 0; k < Channels; ++k)
        setDevice(k, device);
    // Channel c already has the device, so this call only reruns checkOutputDevices and the tempo
    // resend request.
    changeDevice(c, device);
}

void ChannelSetup::solo(int c)
{
    for (int k = 0; k < Channels; ++k)
        setEnabled(k, k == c);
}

void ChannelSetup::mute(int c)
{
    for (int k = 0; k < Channels; ++k)
        setEnabled(k, k != c);
}

void ChannelSetup::changeInstrument(int c, int instrument)
{
    setInstrument(c, instrument);
    sendProgram(c);
}

void ChannelSetup::changeDevice(int c, int device)
{
    setDevice(c, device);
    checkOutputDevices();
    if (m_sendInstruments)
        emit tempoResendRequested();
}

void ChannelSetup::sendController(std::uint8_t controller, int ChannelState::*field) const
{
    for (int c = 0; c < Channels; ++c) {
        const ChannelState& s = channel(c);
        // The port is used whether or not its device is selected; a closed port sends nothing.
        if (s.device >= 0)
            m_ports.port(s.device).sendShort(midi::status(midi::ControlChange, c), controller, std::uint8_t(s.*field));
    }
}

void ChannelSetup::sendPans() const { sendController(midi::cc::Pan, &ChannelState::pan); }

void ChannelSetup::sendVolumes() const { sendController(midi::cc::Volume, &ChannelState::volume); }

void ChannelSetup::sendProgram(int c) const
{
    const ChannelState& s = channel(c);
    // Unlike sendController, only ports of selected devices receive program changes.
    if (!deviceUsed(c))
        return;
    // A channel without a choice (a short list file) has no program to send; a byte of
    // 0xFF would be read as a system reset by a hardware port.
    if (s.programChannel < 0 || s.instrument < 0 || s.instrument > midi::DataMax)
        return;
    // Sent on the channel's programChannel with the instrument as the first data byte; the second
    // byte is 0.
    m_ports.port(s.device).sendShort(midi::status(midi::ProgramChange, s.programChannel), std::uint8_t(s.instrument),
                                     0);
}

void ChannelSetup::playTestNote(int c, int note) const
{
    const ChannelState& s = channel(c);
    if (s.device < 0 || s.programChannel < 0)
        return;
    // No note-off is sent here; stopTestNote ends the note.
    m_ports.port(s.device).sendShort(midi::status(midi::NoteOn, s.programChannel), std::uint8_t(note),
                                     TestNoteVelocity);
}

void ChannelSetup::sendOnChannelDevice(int c, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) const
{
    // Channel indices outside 0..Channels-1 are ignored.
    if (c < 0 || c >= Channels)
        return;
    if (const int d = channel(c).device; d >= 0)
        m_ports.port(d).sendShort(status, data1, data2);
}

void ChannelSetup::stopTestNote(int c) const
{
    // Acts on the channel's whole port through allNotesOff, not on its program channel.
    if (const int d = channel(c).device; d >= 0)
        m_ports.port(d).allNotesOff();
}

void ChannelSetup::checkOutputDevices()
{
    // Restarting from channel 0 means a sweep already running does not go on with the old devices.
    m_programPacing.stop();
    m_nextProgram = 0;
    // The first program goes out at once and the timer sends the rest, so sixteen channels take
    // fifteen timer periods after the first.
    if (m_sendInstruments)
        sendNextProgram();
    emit devicesChanged();
}

void ChannelSetup::sendNextProgram()
{
    // Stops once sending is switched off or the last channel has been sent.
    if (!m_sendInstruments || m_nextProgram >= Channels)
        return;
    sendProgram(m_nextProgram++);
    if (m_nextProgram < Channels)
        m_programPacing.start();
}

void ChannelSetup::chooseDefaults(int c)
{
    setProgramChannel(c, c);
    setInstrument(c, instruments::Defaults[std::size_t(c)]);
}

// Every channel plays on the reference device after start-up and after the defaults.
void ChannelSetup::routeToReference(int c)
{
    const int reference = m_ports.referenceDevice();
    // A reference beyond the available devices leaves the channel with no device (-1).
    setDevice(c, reference < deviceChoices() ? reference : -1);
    sendProgram(c);
}

void ChannelSetup::initialise()
{
    m_ports.updateReferenceDevice();
    if (!m_ports.anyOutputSelected())
        m_ports.setReferenceDevice(0);
    for (int c = 0; c < Channels; ++c) {
        chooseDefaults(c);
        // Sent on port 0 and channel c whether or not port 0 is selected, before the channel is
        // routed.
        m_ports.port(0).sendShort(midi::status(midi::ProgramChange, c), instruments::Defaults[std::size_t(c)], 0);
        routeToReference(c);
    }
    // changeDevice starts the paced program sweep on the routed devices and may ask for the tempo
    // to be resent.
    changeDevice(0, channel(0).device);
}

void ChannelSetup::restoreDefaults()
{
    for (int c = 0; c < Channels; ++c) {
        chooseDefaults(c);
        // This checks the device still set before routeToReference moves the channel.
        if (deviceUsed(c))
            m_ports.port(channel(c).device)
                .sendShort(midi::status(midi::ProgramChange, c), instruments::Defaults[std::size_t(c)], 0);
        routeToReference(c);
    }
    changeDevice(0, channel(0).device);
}

QString ChannelSetup::listFailureTitle() { return QStringLiteral("Donde estará?"); }

QString ChannelSetup::setPercussion(int c, bool on)
{
    if (c != DrumChannel10 && c != DrumChannel16)
        return {};
    // The flag changes and percussionChanged is emitted before the list files are checked, so a
    // failure below leaves the flag changed but the names as they were.
    bool& flag = c == DrumChannel10 ? m_percussion10 : m_percussion16;
    if (flag != on) {
        flag = on;
        emit percussionChanged(c, on);
    }
    const QDir dir(m_listFolder);
    const QString programFile = dir.filePath(QLatin1String(instruments::ProgramListFile));
    const QString drumFile = dir.filePath(QLatin1String(instruments::DrumListFile));
    // Both files must exist even though only one is read; the error text is returned rather than
    // shown, and an empty string means success.
    if (!QFileInfo::exists(programFile) || !QFileInfo::exists(drumFile))
        return QStringLiteral("Falta el archivo \"Instlst.txt\" y/o \"drmlst.txt\"") +
               (c == DrumChannel10 ? QStringLiteral(". Asegurese de que esté instalado en directorio del Programa.")
                                   : QStringLiteral(". Asegurese de esté instalado en directorio del Programa."));
    QStringList entries;
    if (!instruments::readListFile(on ? drumFile : programFile, entries))
        return QStringLiteral("No se pudo leer el archivo de nombres de instrumentos.");
    // The instrument number carries over the swap; setInstrument turns it into -1 if it falls
    // outside the new list.
    const int remembered = channel(c).instrument;
    m_names[std::size_t(c)] = entries;
    emit instrumentNamesChanged(c);
    setInstrument(c, remembered);
    return {};
}

} // namespace lumisona::midi
