#pragma once

#include "midi/system/EventSink.h"
#include "midi/system/MidiSystem.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace lumisona::midi {
namespace jack {

// MIDI on a JACK server through clients of our own, one per open port.
//
// An output is placed to the frame: the scheduler hands a message over ahead of its time
// (lookaheadMicros()), and the client's process callback writes it in the period that holds
// its due time, at its frame there. An immediate send goes out at the start of the next
// period. An input gives each message the time of its own frame.
//
// Threading: opening, closing, listing and connecting belong to the caller's thread (the
// window's, or the watch over open ports). The process callbacks run on JACK's thread and
// never wait: they read and write rings of their own that the senders fill; a sink's
// sendAt() belongs to one scheduler thread, its immediate sends to any other thread (they
// are serialised among themselves, never with JACK's thread). A client stops processing
// before it closes.

// Whether a JACK server runs (asked without starting one and without a word on the
// terminal).
bool serverRunning();

// JACK's library writes its errors and news to the terminal unless told otherwise; after
// this it does not (they go to the debug log).
void quietJack();

// The MIDI ports on the server, "client:port", in the server's order, but for every client
// whose name starts with `leaveOut` (our own): those Lumisona can play to, and those it can
// record from. Empty without a server.
struct Listing {
    std::vector<std::string> playable;   // other programs' MIDI inputs
    std::vector<std::string> recordable; // other programs' MIDI outputs
};
Listing listPorts(const std::string& leaveOut);

// A client kept open to list the ports again and again (the watch over open ports).
class Lister {
public:
    Lister();
    ~Lister();
    Lister(const Lister&) = delete;
    Lister& operator=(const Lister&) = delete;
    // Empty when there is no server (tried again at the next call).
    Listing list(const std::string& leaveOut);

private:
    void* m_client = nullptr;
};

// An output port of a client named `client` (JACK numbers a second client of the same name),
// its port named `port`, connected to `target` unless that is empty. Ok, BadDeviceId (no such
// target), NoDriver (no server) or Error.
class OutputSink;
MidiResult openOutput(const std::string& client, const std::string& port, const std::string& target,
                      std::shared_ptr<OutputSink>& sink);

// An input port likewise, connected from `source` unless that is empty; its callback gets
// Opened before this returns Ok, messages on JACK's thread while started, and Closed when
// the port is let go.
class InputPort;
MidiResult openInput(const std::string& client, const std::string& port, const std::string& source,
                     MidiInputCallback callback, std::unique_ptr<InputPort>& input);

class OutputSink final : public EventSink {
public:
    ~OutputSink() override;

    // The scheduler's thread only (one thread). Never waits, never allocates.
    void sendAt(std::uint32_t message, std::int64_t dueMicros) noexcept override;
    std::int64_t lookaheadMicros() const override;
    // Any thread but JACK's and the scheduler's. Never waits on JACK's thread.
    bool sendNow(std::uint32_t message) override;
    bool sendLong(const QByteArray& bytes) override;
    bool sendBytes(std::span<const std::uint8_t> bytes);
    // What was handed over ahead and is not yet written is dropped; every channel is
    // silenced.
    void reset() override;
    bool setVolume(std::uint32_t) override { return false; }

    // Connects the port to `target` again (its program started again); true when it worked.
    bool reconnect(const std::string& target);
    // Messages that found no room (a ring full, or a period's buffer full) since the open.
    std::uint64_t lostMessages() const;

    struct State;

private:
    friend MidiResult openOutput(const std::string&, const std::string&, const std::string&,
                                 std::shared_ptr<OutputSink>&);
    explicit OutputSink(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

class InputPort final : public MidiInputPort {
public:
    // Stops the client's processing, closes it, then tells Closed.
    ~InputPort() override;
    MidiResult start() override;
    MidiResult stop() override;
    MidiResult reset() override { return stop(); }

    // Connects the port from `source` again; true when it worked.
    bool reconnect(const std::string& source);

    struct State;

private:
    friend MidiResult openInput(const std::string&, const std::string&, const std::string&, MidiInputCallback,
                                std::unique_ptr<InputPort>&);
    explicit InputPort(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

} // namespace jack
} // namespace lumisona::midi
