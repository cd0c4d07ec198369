/*
 * Drives one MIDI output stream and one MIDI input port through MidiSystem. A process-wide slot
 * table lets the input callback, which carries only an instance index, find its component, or find
 * nothing once that component is destroyed. Playback runs a ring of four event buffers.
 * QueueMidiEvent fills the buffer at the fill index and SwitchNext moves on. Send hands the buffer
 * at the send index to the stream, and the stream's bufferDone signal frees the buffer at the done
 * index, in hand-over order. Every system result is stored as the last result, and failed also
 * shows it to the user.
 */
#include "midi/TMidiStream.h"

#include "app/Messages.h"

#include <QMetaObject>

#include <exception>

namespace {


struct Table {
    std::mutex mutex;
    std::array<TMidiStream*, ComponentTable::Slots> entries{};
};

Table& table()
{
    static Table instance;
    return instance;
}

// Takes the lowest empty slot under the table's lock and returns its index, or -1 when all 17 are
// taken. A slot cleared by a destroyed component is reused by the next one made.
int registerComponent(TMidiStream* component)
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    for (int i = 0; i < ComponentTable::Slots; ++i) {
        if (t.entries[static_cast<std::size_t>(i)] == nullptr) {
            t.entries[static_cast<std::size_t>(i)] = component;
            return i;
        }
    }
    return -1;
}

// Indices outside 0..16, such as the -1 of a component that got no slot, are ignored.
void unregisterComponent(int instanceIndex)
{
    if (instanceIndex < 0 || instanceIndex >= ComponentTable::Slots)
        return;
    Table& t = table();
    std::lock_guard lock(t.mutex);
    t.entries[static_cast<std::size_t>(instanceIndex)] = nullptr;
}

// A handler's exception must not unwind through the event loop or the input thread: it is
// reported the way the application reports any error it did not expect.
template <typename Call>
void reportingExceptions(Call call)
{
    try {
        call();
    } catch (const std::exception& e) {
        showMessage(QStringLiteral("Lumisona"), QString::fromLocal8Bit(e.what()), MsgButtons::Ok, 0, MsgIcon::Error);
    } catch (...) {
        showMessage(QStringLiteral("Lumisona"), QStringLiteral("Se ha producido un error inesperado."),
                    MsgButtons::Ok, 0, MsgIcon::Error);
    }
}

} // namespace

TMidiStream* ComponentTable::at(int instanceIndex)
{
    if (instanceIndex < 0 || instanceIndex >= Slots)
        return nullptr;
    Table& t = table();
    std::lock_guard lock(t.mutex);
    return t.entries[static_cast<std::size_t>(instanceIndex)];
}

// Returns the highest occupied slot, not the number of components: with slots 0 and 2 taken it is
// 2, and with none it is -1.
int ComponentTable::counter()
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    for (int i = Slots - 1; i >= 0; --i)
        if (t.entries[static_cast<std::size_t>(i)] != nullptr)
            return i;
    return -1;
}

// Registration happens in the initializer list, so the index is fixed before any open can use it;
// -1 means the table was full.
TMidiStream::TMidiStream(MidiSystem& system, QObject* owner)
    : QObject(owner)
    , m_system(system)
    , m_instanceIndex(registerComponent(this))
{
}

TMidiStream::~TMidiStream()
{
    // The input goes first: once its port is gone no callback can look this component up.
    if (m_inputOpen)
        Closein();
    if (m_outputOpen)
        Close();
    unregisterComponent(m_instanceIndex);
}

void TMidiStream::Open(std::uint8_t device)
{
    // The device id is recorded even if opening fails. resetRing runs in either case, so the ring
    // always starts empty with sending and queueing allowed.
    m_outputDeviceId = device;
    std::unique_ptr<MidiOutputStream> stream;
    if (!failed(m_system.openOutput(device, stream))) {
        {
            std::lock_guard lock(m_sendMutex);
            // Swapped in under the send mutex, so an echo on the input thread sees either no
            // stream or the complete one.
            m_stream = std::move(stream);
        }
        attachStream();
        // Marked open only after the stream is in place and its signals are connected, since SMSGW
        // tests this flag before taking the lock.
        m_outputOpen = true;
        // Queued rather than called, so OnMidiOutOpen runs from the event loop after Open has
        // returned.
        post(&TMidiStream::OnMidiOutOpen);
    }
    resetRing();
}

void TMidiStream::Close()
{
    // The flags drop first, so the ring and the input thread's echo stop using the stream before
    // it is moved out under the lock and destroyed outside it.
    m_canSend = false;
    m_canQueue = false;
    m_outputOpen = false;
    std::unique_ptr<MidiOutputStream> closing;
    {
        std::lock_guard lock(m_sendMutex);
        closing = std::move(m_stream);
    }
    // With no stream this shows the invalid-handle error and returns without posting
    // OnMidiOutClose.
    if (failed(closing ? midiresult::Ok : midiresult::InvalidHandle))
        return;
    closing.reset();
    post(&TMidiStream::OnMidiOutClose);
}

void TMidiStream::Openin(std::uint8_t device)
{
    // The input device id is recorded even when the input is already open, in which case nothing
    // else changes.
    m_inputDeviceId = device;
    if (m_inputOpen)
        return;
    // A component without a table slot could not be found by the callback, so input is refused and
    // NoMemory is stored.
    if (m_instanceIndex < 0) {
        store(midiresult::NoMemory);
        showMessage(QStringLiteral(" "),
                    QStringLiteral("No se puede abrir la entrada MIDI: ya hay %1 puertos MIDI en uso.")
                        .arg(ComponentTable::Slots));
        return;
    }
    const int instance = m_instanceIndex;
    // The callback captures the slot index, not this. It looks the component up on every
    // notification, so one arriving after destruction finds an empty slot and does nothing.
    auto callback = [instance](MidiInputNotification notification, std::uint32_t message, std::uint32_t timestamp) {
        inputCallback(instance, notification, message, timestamp);
    };
    std::unique_ptr<MidiInputPort> port;
    if (!failed(m_system.openInput(device, callback, port))) {
        m_input = std::move(port);
        m_inputOpen = true;
    }
}

void TMidiStream::Closein()
{
    // Closing an input that is not open leaves the last result untouched.
    if (!m_inputOpen)
        return;
    m_inputOpen = false;
    m_input.reset();
    store(midiresult::Ok);
}

bool TMidiStream::SMSG(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    // Packs the bytes from low to high: status 0xB0, data1 123 and data2 0 give 0x7BB0.
    return SMSGW(static_cast<std::int32_t>(status + data1 * 256u + data2 * 65536u));
}

bool TMidiStream::SMSGW(std::int32_t message)
{
    // Returns true on failure; a closed output returns false without touching the last result.
    if (!m_outputOpen)
        return false;
    MidiResult result = midiresult::InvalidHandle;
    {
        std::lock_guard lock(m_sendMutex);
        // Checked under the lock because Close may have moved the stream out after the flag test.
        if (m_stream)
            result = m_stream->shortMessage(static_cast<std::uint32_t>(message));
    }
    return failed(result);
}

bool TMidiStream::SLongMSG(const QByteArray& bytes)
{
    if (!m_outputOpen)
        return false;
    // The header's block is 256 bytes; a longer message is refused rather than cut.
    if (bytes.size() > LongMessageMax)
        return store(midiresult::InvalidParam) != midiresult::Ok;
    // Header 4, after the four event-buffer headers, describes the message only while it is being
    // sent and is cleared afterwards. A failure here is stored but not shown.
    BufferHeader& header = m_headers[BufferCount];
    header = BufferHeader{bytes.constData(), static_cast<std::uint32_t>(bytes.size()), 0, 1, 0};
    MidiResult result = midiresult::InvalidHandle;
    {
        std::lock_guard lock(m_sendMutex);
        if (m_stream)
            result = m_stream->longMessage(bytes);
    }
    header = BufferHeader{};
    return store(result) != midiresult::Ok;
}

bool TMidiStream::QueueMidiEvent(std::int32_t delta, std::int32_t event)
{
    const auto fill = static_cast<std::size_t>(m_fillIndex);
    int& count = m_count[fill];
    // Checked per event: a buffer the system holds or one that is full takes nothing, so no
    // stored event is ever overwritten.
    const bool stored = m_canQueue && m_free[fill] && count < BufferEvents;
    // Each event is three 32-bit words, 12 bytes: the delta, a zero stream id, then the event.
    if (stored)
        m_buffers[fill][static_cast<std::size_t>(count++)] =
            MidiStreamEvent{static_cast<std::uint32_t>(delta), 0, static_cast<std::uint32_t>(event)};
    // A high-water mark raised once fewer than 128 slots remain. After the 641st event, 641 + 128
    // = 769 exceeds 768, while at 640 it does not. The mark is set even when the event was
    // refused.
    if (count + HighWaterRoom > BufferEvents - 1)
        m_full = true;
    return stored;
}

void TMidiStream::SwitchNext()
{
    m_canSend = true;
    m_full = false;
    m_fillIndex = next(m_fillIndex);
    // Queueing is allowed only if the new fill buffer is neither the next to send nor the oldest
    // still held. With send and done both 2, moving fill from 1 to 2 blocks queueing.
    m_canQueue = m_fillIndex != m_sendIndex && m_fillIndex != m_doneIndex;
}

void TMidiStream::Send()
{
    const auto index = static_cast<std::size_t>(m_sendIndex);
    // A buffer held by the system or holding no events ends sending until SwitchNext allows it
    // again.
    if (!m_free[index] || m_count[index] == 0) {
        m_canSend = false;
        return;
    }
    // The recorded size is 12 bytes per event, so a full buffer of 769 events is 9228 bytes.
    const auto bytes = static_cast<std::uint32_t>(m_count[index] * 12);
    m_headers[index] = BufferHeader{m_buffers[index].data(), BufferBytes, bytes, 0, StreamBufferFlag};
    m_free[index] = false;
    failed(m_stream ? m_stream->queueBuffer(m_sendIndex, m_buffers[index].data(), m_count[index])
                    : midiresult::InvalidHandle);
    m_sendIndex = next(m_sendIndex);
    // Once the send index catches up with the done index, every buffer is out, and sending stops
    // until one comes back.
    if (m_sendIndex == m_doneIndex)
        m_canSend = false;
}

std::int32_t TMidiStream::Pos()
{
    std::uint32_t ticks = 0;
    const MidiResult result = store(m_stream ? m_stream->position(ticks) : midiresult::InvalidHandle);
    // Returns 0 when the stream is missing or the query fails; the result is stored but not shown.
    return result == midiresult::Ok ? static_cast<std::int32_t>(ticks) : 0;
}

void TMidiStream::Restart()
{
    // Indices and counts go back to zero, while the free flags, canSend and canQueue keep their
    // values.
    m_sendIndex = 0;
    m_fillIndex = 0;
    m_doneIndex = 0;
    m_full = false;
    m_count.fill(0);
    failed(m_stream ? m_stream->restart() : midiresult::InvalidHandle);
}

void TMidiStream::Pause() { failed(m_stream ? m_stream->pause() : midiresult::InvalidHandle); }

void TMidiStream::Stop()
{
    // Sending is disabled first. After the stream stops, every buffer is marked free and emptied
    // and all three indices return to 0, while canQueue keeps its value.
    m_canSend = false;
    failed(m_stream ? m_stream->stop() : midiresult::InvalidHandle);
    for (int i = 0; i < BufferCount; ++i) {
        m_headers[static_cast<std::size_t>(i)] = BufferHeader{}; // unprepared
        store(midiresult::Ok);
        m_free[static_cast<std::size_t>(i)] = true;
        m_count[static_cast<std::size_t>(i)] = 0;
    }
    m_fillIndex = 0;
    m_sendIndex = 0;
    m_doneIndex = 0;
}

void TMidiStream::Reset() { failed(m_stream ? m_stream->reset() : midiresult::InvalidHandle); }

void TMidiStream::InStart() { failed(m_input ? m_input->start() : midiresult::InvalidHandle); }

void TMidiStream::InStop() { failed(m_input ? m_input->stop() : midiresult::InvalidHandle); }

void TMidiStream::InReset() { failed(m_input ? m_input->reset() : midiresult::InvalidHandle); }

void TMidiStream::Shut_up()
{
    if (!m_outputOpen)
        return;
    // Control change 123, all notes off, on each of the 16 channels; a closed output sends
    // nothing.
    for (std::uint8_t channel = 0; channel < 16; ++channel)
        SMSG(static_cast<std::uint8_t>(0xB0 + channel), 123, 0);
}

void TMidiStream::MidiErrorMsg(MidiResult code)
{
    const std::optional<QString> text = m_system.errorText(code);
    // A fixed text stands in when the system has no text for the code.
    showMessage(QStringLiteral(" "), text ? *text : QStringLiteral("Strange error number returned!"));
}

void TMidiStream::SetTimeDiv(std::uint32_t value)
{
    if (!m_outputOpen)
        return;
    // The property block keeps the requested value with its 8-byte size, recorded before the call
    // whether or not it succeeds.
    m_timeDivisionBlock = PropertyBlock{8, value};
    failed(m_stream->setTimeDivision(value));
}

void TMidiStream::SetTempo(std::uint32_t value)
{
    if (!m_outputOpen)
        return;
    m_tempoBlock = PropertyBlock{8, value};
    failed(m_stream->setTempo(value));
}

MidiResult TMidiStream::SetVolume(std::uint32_t value)
{
    // The result is returned directly, neither stored nor shown.
    return m_stream ? m_stream->setVolume(value) : midiresult::InvalidHandle;
}

const MidiStreamEvent& TMidiStream::event(int buffer, int index) const
{
    // Uses at(), so a buffer outside 0..3 or an index outside 0..768 throws std::out_of_range.
    return m_buffers.at(static_cast<std::size_t>(buffer)).at(static_cast<std::size_t>(index));
}

void TMidiStream::inputCallback(int instanceIndex, MidiInputNotification notification, std::uint32_t message,
                                std::uint32_t timestamp)
{
    // Runs on the input thread. Data passes timestamp and message as signed 32-bit values, and
    // handler exceptions are caught and shown instead of escaping into the system's thread.
    TMidiStream* component = ComponentTable::at(instanceIndex);
    if (component == nullptr)
        return;
    switch (notification) {
    case MidiInputNotification::Opened:
        component->fire(component->OnMidiInOpen);
        break;
    case MidiInputNotification::Closed:
        component->fire(component->OnMidiInClose);
        break;
    case MidiInputNotification::Data:
        if (component->OnMidiInData)
            reportingExceptions([&] {
                component->OnMidiInData(component, static_cast<std::int32_t>(timestamp),
                                        static_cast<std::int32_t>(message));
            });
        break;
    case MidiInputNotification::Error:
        component->fire(component->OnMidiInError);
        break;
    }
}

MidiResult TMidiStream::store(MidiResult result)
{
    m_lastResult = result;
    return result;
}

bool TMidiStream::failed(MidiResult result)
{
    // Returns true for any result other than Ok, after storing it and showing its text.
    if (store(result) == midiresult::Ok)
        return false;
    MidiErrorMsg(result);
    return true;
}

void TMidiStream::resetRing()
{
    m_sendIndex = 0;
    m_fillIndex = 0;
    m_doneIndex = 0;
    m_canSend = true;
    m_canQueue = true;
    m_free.fill(true);
    m_count.fill(0);
}

// The buffer that comes back is the one at the done index (buffers return in the order
// they were handed over). Its own count is cleared, not the fill buffer's: in lockstep they
// are the same buffer, and out of lockstep the fill buffer may hold a batch not yet sent.
void TMidiStream::bufferDone()
{
    const auto returned = static_cast<std::size_t>(m_doneIndex);
    m_headers[returned] = BufferHeader{}; // unprepared
    store(midiresult::Ok);
    m_free[returned] = true;
    m_doneIndex = next(m_doneIndex);
    m_count[returned] = 0;
    m_canQueue = true;
    // Fired after the buffer is free and queueing is allowed, so a handler can refill it at once.
    fire(OnMidiOutDone);
}

void TMidiStream::attachStream()
{
    // Both lambdas have this as context, so they are delivered in this object's thread and are
    // disconnected when it is destroyed.
    connect(m_stream.get(), &MidiOutputStream::bufferDone, this, [this](int) { bufferDone(); });
    connect(m_stream.get(), &MidiOutputStream::flaggedEventReached, this, [this] { fire(OnMidiOutEvent); });
}

void TMidiStream::fire(const NotifyEvent& handler)
{
    if (handler)
        reportingExceptions([&] { handler(this); });
}

// Opening and closing are told through the event loop, as the system's own notifications.
void TMidiStream::post(const NotifyEvent TMidiStream::*handler)
{
    // The member pointer is dereferenced when the queued call runs, so the handler assigned at
    // that moment is the one fired.
    QMetaObject::invokeMethod(this, [this, handler] { fire(this->*handler); }, Qt::QueuedConnection);
}

unsigned OutDeviceCount(const MidiSystem& system) { return system.outputDeviceCount(); }

unsigned InDeviceCount(const MidiSystem& system) { return system.inputDeviceCount(); }

// Names are shown whole: a port name cut short ("Sintetizador interno (General M") is
// hard to recognise, and nothing here has a fixed-size name field to fill.
QString OutDeviceName(const MidiSystem& system, unsigned id) { return system.outputDeviceName(id); }

QString InDeviceName(const MidiSystem& system, unsigned id) { return system.inputDeviceName(id); }
