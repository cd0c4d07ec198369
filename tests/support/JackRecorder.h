#pragma once

#include "midi/system/jack/CycleOrder.h"

#include <QString>
#include <QtGlobal>

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace lumisona::support {

// Where LUMISONA_REQUIRE_JACK is set (CI sets it), a JACK server that does not answer fails
// the JACK tests instead of skipping them: a server that never started must not pass unseen.
inline bool jackRequired() { return !qEnvironmentVariableIsEmpty("LUMISONA_REQUIRE_JACK"); }
constexpr const char* NoJackServer = "no JACK server: scripts/test.sh starts one with the dummy driver (jackd2)";

// Another program on the JACK server: an input port ("client:grabar") that records every
// message reaching it, either for others to play to or connected to another program's
// output. Made with JACK itself rather than RtMidi: RtMidi's JACK input lets its port go
// while the process callback may still be reading it, which now and then crashed the test
// program as a recorder went away. Here the client stops processing before it closes.
// (Tests that use it link JACK.)
class JackRecorder {
public:
    explicit JackRecorder(const std::string& client) { open(client); }
    JackRecorder(const std::string& client, const QString& from)
    {
        open(client);
        m_connected = m_port && jack_connect(m_client, from.toStdString().c_str(), jack_port_name(m_port)) == 0;
    }
    ~JackRecorder()
    {
        if (!m_client)
            return;
        jack_deactivate(m_client); // no process callback runs after this
        jack_client_close(m_client);
    }
    JackRecorder(const JackRecorder&) = delete;
    JackRecorder& operator=(const JackRecorder&) = delete;

    bool connected() const { return m_connected; }
    std::vector<std::vector<unsigned char>> messages()
    {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }
    // The frame at which each message arrived, on the server's frame clock.
    std::vector<jack_nframes_t> frames()
    {
        std::lock_guard lock(m_mutex);
        return m_frames;
    }
    jack_nframes_t sampleRate() const { return m_client ? jack_get_sample_rate(m_client) : 0; }

private:
    void open(const std::string& name)
    {
        m_client = jack_client_open(name.c_str(), JackNoStartServer, nullptr);
        if (!m_client)
            return;
        m_port = jack_port_register(m_client, "grabar", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(m_client, &JackRecorder::process, this);
        if (!m_port || jack_activate(m_client) != 0)
            m_port = nullptr;
    }
    static int process(jack_nframes_t frames, void* arg)
    {
        auto* self = static_cast<JackRecorder*>(arg);
        void* buffer = jack_port_get_buffer(self->m_port, frames);
        midi::jack::bufferTaken(buffer);
        self->read(buffer);
        midi::jack::bufferDone(buffer);
        return 0;
    }
    void read(void* buffer)
    {
        const jack_nframes_t count = jack_midi_get_event_count(buffer);
        const jack_nframes_t periodStart = jack_last_frame_time(m_client);
        for (jack_nframes_t i = 0; i < count; ++i) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0)
                continue;
            // MIDI time code, clock and active sensing are not music: left out, as a
            // sequencer's recording leaves them.
            const unsigned char status = event.buffer[0];
            if (status == 0xF1 || status == 0xF8 || status == 0xFE)
                continue;
            std::lock_guard lock(m_mutex);
            m_messages.emplace_back(event.buffer, event.buffer + event.size);
            m_frames.push_back(periodStart + event.time);
        }
    }

    jack_client_t* m_client = nullptr;
    jack_port_t* m_port = nullptr;
    bool m_connected = false;
    std::mutex m_mutex;
    std::vector<std::vector<unsigned char>> m_messages;
    std::vector<jack_nframes_t> m_frames;
};

// Another program on the JACK server that plays: an output port ("client:tocar") that writes
// what it is given in its next period, each message at the frame offset it names there.
class JackPlayer {
public:
    struct Placed {
        jack_nframes_t offset = 0;
        std::vector<unsigned char> bytes;
    };

    JackPlayer(const std::string& client, const std::string& to) : JackPlayer(client)
    {
        m_connected = m_port && jack_connect(m_client, jack_port_name(m_port), to.c_str()) == 0;
    }
    explicit JackPlayer(const std::string& client)
    {
        m_client = jack_client_open(client.c_str(), JackNoStartServer, nullptr);
        if (!m_client)
            return;
        m_port = jack_port_register(m_client, "tocar", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback(m_client, &JackPlayer::process, this);
        if (!m_port || jack_activate(m_client) != 0)
            m_port = nullptr;
    }
    ~JackPlayer()
    {
        if (!m_client)
            return;
        jack_deactivate(m_client);
        jack_client_close(m_client);
    }
    JackPlayer(const JackPlayer&) = delete;
    JackPlayer& operator=(const JackPlayer&) = delete;

    bool ready() const { return m_port != nullptr; }
    bool connected() const { return m_connected; }
    jack_nframes_t periodFrames() const { return m_client ? jack_get_buffer_size(m_client) : 0; }
    jack_nframes_t sampleRate() const { return m_client ? jack_get_sample_rate(m_client) : 0; }
    // Played in one period, at their offsets (in order).
    void play(std::vector<Placed> messages)
    {
        std::lock_guard lock(m_mutex);
        m_waiting.insert(m_waiting.end(), messages.begin(), messages.end());
    }
    void send(const std::vector<unsigned char>& message) { play({{0, message}}); }
    bool played()
    {
        std::lock_guard lock(m_mutex);
        return m_waiting.empty();
    }

private:
    static int process(jack_nframes_t frames, void* arg)
    {
        auto* self = static_cast<JackPlayer*>(arg);
        void* buffer = jack_port_get_buffer(self->m_port, frames);
        midi::jack::bufferTaken(buffer);
        jack_midi_clear_buffer(buffer);
        {
            std::lock_guard lock(self->m_mutex);
            for (const Placed& message : self->m_waiting)
                jack_midi_event_write(buffer, std::min(message.offset, frames - 1), message.bytes.data(),
                                      message.bytes.size());
            self->m_waiting.clear();
        }
        midi::jack::bufferDone(buffer);
        return 0;
    }

    jack_client_t* m_client = nullptr;
    jack_port_t* m_port = nullptr;
    bool m_connected = false;
    std::mutex m_mutex;
    std::vector<Placed> m_waiting;
};

} // namespace lumisona::support
