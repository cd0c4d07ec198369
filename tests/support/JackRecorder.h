#pragma once

#include <QString>
#include <QtGlobal>

#include <RtMidi.h>

#include <mutex>
#include <string>
#include <vector>

namespace lumisona::support {

// Where LUMISONA_REQUIRE_JACK is set (CI sets it), a JACK server that does not answer fails
// the JACK tests instead of skipping them: a server that never started must not pass unseen.
inline bool jackRequired() { return !qEnvironmentVariableIsEmpty("LUMISONA_REQUIRE_JACK"); }
constexpr const char* NoJackServer = "no JACK server: scripts/test.sh starts one with the dummy driver (jackd2)";

// Another program on the JACK server, made with RtMidi: an input port that records every
// message reaching it. Made with a port of its own ("client:grabar") for others to play
// to, or connected to another program's output. (Tests that use it link RtMidi.)
class JackRecorder {
public:
    explicit JackRecorder(const std::string& client) : m_in(RtMidi::UNIX_JACK, client)
    {
        listen();
        m_in.openVirtualPort("grabar");
    }
    JackRecorder(const std::string& client, const QString& from) : m_in(RtMidi::UNIX_JACK, client)
    {
        listen();
        for (unsigned i = 0; i < m_in.getPortCount(); ++i)
            if (QString::fromStdString(m_in.getPortName(i)) == from)
                m_in.openPort(i, "grabar");
    }
    bool connected() const { return m_in.isPortOpen(); }
    std::vector<std::vector<unsigned char>> messages()
    {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }

private:
    void listen()
    {
        m_in.ignoreTypes(false, true, true);
        m_in.setCallback(&JackRecorder::received, this);
    }
    static void received(double, std::vector<unsigned char>* message, void* data)
    {
        auto* self = static_cast<JackRecorder*>(data);
        std::lock_guard lock(self->m_mutex);
        self->m_messages.push_back(*message);
    }

    std::mutex m_mutex;
    std::vector<std::vector<unsigned char>> m_messages;
    RtMidiIn m_in;
};

} // namespace lumisona::support
