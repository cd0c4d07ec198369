#pragma once

#include "midi/system/EventSink.h"
#include "midi/system/MidiSystem.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class RtMidiIn;
class RtMidiOut;

namespace lumisona::midi {

// The system's MIDI ports through RtMidi: the ALSA sequencer and JACK, each when it is
// there, in one list whose names say which is which ("ALSA: ...", "JACK: ..."). A system
// that is absent is not even asked: RtMidi, ALSA and JACK complain on the terminal when
// theirs is missing. Every RtMidi error is caught here and becomes a result code.
//
// Lumisona's own ports, an output other programs record from and an input other
// programs play into, are made on JACK when its server runs, else on the ALSA sequencer.
//
// A port that goes away while it is open (its program quits, its cable is pulled) is told
// once through the problem handler; what is sent to it afterwards is dropped. An output
// whose port is listed again under its name (the program started again) is opened anew and
// played to again, which is told once too.
//
// Threading: listing and opening belong to the user-interface thread. An output sink
// may be fed from any thread (sends are serialised). An input port calls its callback
// on RtMidi's input thread with the time in milliseconds since start(). The watch over
// open ports runs on a thread of its own; the problem handler runs there.
class RtMidiBackend {
public:
    RtMidiBackend();
    ~RtMidiBackend();

    RtMidiBackend(const RtMidiBackend&) = delete;
    RtMidiBackend& operator=(const RtMidiBackend&) = delete;

    void setProblemHandler(MidiSystem::ProblemHandler handler);

    // Lists the ports again, in the systems' own order (the first count or name lists them
    // once).
    void refresh();
    unsigned outputCount() const;
    QString outputName(unsigned port) const;
    unsigned inputCount() const;
    QString inputName(unsigned port) const;

    // Ok, BadDeviceId (the port is gone too), NoDriver, NoMemory or Error.
    MidiResult openOutput(unsigned port, std::shared_ptr<EventSink>& sink);
    MidiResult openInput(unsigned port, MidiInputCallback callback, std::unique_ptr<MidiInputPort>& input);
    // The same, by the name the list gives the port.
    MidiResult openOutputNamed(const QString& name, std::shared_ptr<EventSink>& sink);
    MidiResult openInputNamed(const QString& name, MidiInputCallback callback, std::unique_ptr<MidiInputPort>& input);

    // Lumisona's own ports: whether a system can hold them, and opening them.
    bool hasOwnPorts() const;
    MidiResult openOwnOutput(std::shared_ptr<EventSink>& sink);
    MidiResult openOwnInput(MidiInputCallback callback, std::unique_ptr<MidiInputPort>& input);
    static const QString OwnPortName; // in Lumisona's device lists

    // Whether the ALSA sequencer exists and this user may open it.
    static bool sequencerAccessible();
    // Whether a JACK server runs (asked without starting one and without a word on the
    // terminal).
    static bool jackRunning();

    struct Port {
        int api = 0; // RtMidi::Api
        std::string name;
    };

private:
    struct Watched {
        Port port;
        bool output = false;
        std::weak_ptr<std::atomic<bool>> gone;
        // An input's callback, told Closed when its port goes away (the notes its device
        // held end then).
        MidiInputCallback closed;
        // An output's way back to its port when it is listed again; true when it worked.
        std::function<bool()> reconnect;
    };
    void listIfNeeded() const;
    MidiResult openJackOutput(const Port& target, std::shared_ptr<EventSink>& sink);
    MidiResult openJackInput(const Port& source, MidiInputCallback callback, std::unique_ptr<MidiInputPort>& input);
    void watch(const Port& port, bool output, const std::shared_ptr<std::atomic<bool>>& gone,
               MidiInputCallback closed = {}, std::function<bool()> reconnect = {});
    void watchLoop();
    void tell(const QString& text);

    mutable bool m_listed = false;
    mutable std::vector<int> m_systems; // RtMidi::Api of each system present
    mutable std::vector<Port> m_outputs;
    mutable std::vector<Port> m_inputs;

    std::mutex m_problemMutex;
    MidiSystem::ProblemHandler m_problems;

    std::mutex m_watchMutex;
    std::condition_variable m_watchWake;
    std::vector<Watched> m_watched;
    bool m_quit = false;
    std::thread m_watcher;
};

} // namespace lumisona::midi
