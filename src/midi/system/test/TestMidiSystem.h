#pragma once

#include "midi/system/MidiSystem.h"
#include "midi/system/OfflineRenderer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <thread>

namespace lumisona::midi {

// A MIDI system without sound for tests and headless runs: a manual clock, every message
// recorded with its time, input messages injected by the test, and any call made to fail
// with a chosen result code. Streams run the real timed stream engine on the manual clock.
//
// Everything is called from the thread that owns the system (the test's main thread),
// except shortMessage() and longMessage() of its streams and injectInput() and
// injectLongInput(), which may come from any thread.
class TestMidiSystem final : public MidiSystem {
public:
    enum class Operation {
        OpenOutput,
        OpenInput,
        SetTimeDivision,
        SetTempo,
        QueueBuffer,
        Restart,
        Pause,
        Stop,
        Position,
        ShortMessage,
        LongMessage,
        Reset,
        SetVolume,
        InputStart,
        InputStop,
        InputReset,
    };

    // One message as it sounded: the stream's position and the clock at that moment.
    struct Message {
        std::uint32_t ticks = 0;
        std::int64_t micros = 0;
        QByteArray bytes;
        std::thread::id thread{}; // that sent it; not part of what sounded
        friend bool operator==(const Message& a, const Message& b)
        {
            return a.ticks == b.ticks && a.micros == b.micros && a.bytes == b.bytes;
        }
    };

    explicit TestMidiSystem(QStringList outputNames = {QStringLiteral("Salida de prueba")},
                            QStringList inputNames = {QStringLiteral("Entrada de prueba")});
    ~TestMidiSystem() override;

    void setOutputNames(const QStringList& names);
    void setInputNames(const QStringList& names);

    unsigned outputDeviceCount() const override;
    QString outputDeviceName(unsigned device) const override;
    unsigned inputDeviceCount() const override;
    QString inputDeviceName(unsigned device) const override;
    MidiResult openOutput(unsigned device, std::unique_ptr<MidiOutputStream>& stream) override;
    MidiResult openInput(unsigned device, MidiInputCallback callback, std::unique_ptr<MidiInputPort>& port) override;

    // The next call of the operation, on any device, fails with the code and does nothing.
    void failNext(Operation operation, MidiResult code);
    // Every call of the operation fails until clearFailures().
    void failAlways(Operation operation, MidiResult code);
    void clearFailures();

    // Moves the clock on from one due event to the next, as the real scheduler would, and
    // after each step delivers the notifications the streams posted, as the event loop of
    // the user-interface thread would. Handlers may queue more buffers on the way.
    void advance(std::int64_t micros);
    std::int64_t nowMicros() const;

    // Every message sent to an output device since it was first opened, in order.
    QList<Message> messages(unsigned device) const;
    void clearMessages();
    bool outputOpen(unsigned device) const;
    int resetCount(unsigned device) const;
    std::uint32_t volume(unsigned device) const;
    // The loudness asked of a built-in synthesizer (this system has none to apply it to);
    // negative until asked.
    void setSynthesizerGain(double gain) override { m_synthesizerGain = gain; }
    double synthesizerGain() const { return m_synthesizerGain; }
    // The SoundFont asked of a built-in synthesizer: checked as the real system checks it,
    // kept when it is one.
    core::Result setSoundFont(const QString& path) override;
    QString soundFont() const { return m_soundFont; }
    // The renderer a WAV export gets: none (with the base system's reason) unless a test
    // hands in a real one.
    void setOfflineRenderers(OfflineRendererFactory renderers) { m_offlineRenderers = std::move(renderers); }
    std::shared_ptr<OfflineRenderer> createOfflineRenderer(const QString& path, const SynthesizerOptions& options,
                                                           core::Result& failure) override
    {
        return m_offlineRenderers ? m_offlineRenderers(path, options, failure)
                                  : MidiSystem::createOfflineRenderer(path, options, failure);
    }

    bool inputOpen(unsigned device) const;
    bool inputStarted(unsigned device) const;
    // Hands a message to the callback of an open, started input, on the calling thread.
    // False when the input is not open or not started (the message is lost, as on a port).
    bool injectInput(unsigned device, std::uint32_t message, std::uint32_t timestampMillis);
    // The same for a whole system-exclusive message, F0 to F7.
    bool injectLongInput(unsigned device, const QByteArray& bytes, std::uint32_t timestampMillis);
    bool injectInputError(unsigned device);

    struct State;

private:
    bool deliver(unsigned device, MidiInputNotification kind, std::uint32_t message, std::uint32_t timestampMillis,
                 MidiInputBytes bytes);

    std::shared_ptr<State> m_state;
    double m_synthesizerGain = -1;
    QString m_soundFont;
    OfflineRendererFactory m_offlineRenderers;
};

} // namespace lumisona::midi
