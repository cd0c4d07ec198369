#pragma once

#include "midi/system/EventSink.h"
#include "midi/system/MidiSystem.h"

#include <QString>

#include <memory>

class RtMidiIn;
class RtMidiOut;

namespace lumisona::midi {

// The system's MIDI ports through RtMidi (the ALSA sequencer on Linux). A machine
// without a sequencer, which is normal on a server, has no ports: RtMidi is not even
// asked, because it and the ALSA library complain on the terminal when the sequencer
// is missing. Every RtMidi error is caught here and becomes a result code.
//
// Threading: listing and opening belong to the user-interface thread. An output sink
// may be fed from any thread (sends are serialised). An input port calls its callback
// on RtMidi's input thread with the time in milliseconds since start().
class RtMidiBackend {
public:
    RtMidiBackend();
    ~RtMidiBackend();

    RtMidiBackend(const RtMidiBackend&) = delete;
    RtMidiBackend& operator=(const RtMidiBackend&) = delete;

    unsigned outputCount() const;
    QString outputName(unsigned port) const;
    unsigned inputCount() const;
    QString inputName(unsigned port) const;

    // Ok, BadDeviceId, NoDriver, NoMemory or Error.
    MidiResult openOutput(unsigned port, std::shared_ptr<EventSink>& sink);
    MidiResult openInput(unsigned port, MidiInputCallback callback, std::unique_ptr<MidiInputPort>& input);

    // Whether the system sequencer exists and this user may open it.
    static bool sequencerAccessible();

private:
    RtMidiOut* outputLister() const;
    RtMidiIn* inputLister() const;

    mutable std::unique_ptr<RtMidiOut> m_outputLister;
    mutable std::unique_ptr<RtMidiIn> m_inputLister;
    mutable bool m_listersTried = false;
};

} // namespace lumisona::midi
