#include "midi/MidiPort.h"

#include "core/MidiVocabulary.h"
#include "core/ThreadRole.h"

#include <QMetaObject>

#include <exception>

namespace lumisona::midi {

namespace {

// Which of the input slots are taken, process-wide.
std::mutex slotsMutex;
std::array<bool, PortInputSlots::Count> slotTaken{};

int takeInputSlot()
{
    std::lock_guard lock(slotsMutex);
    for (int i = 0; i < PortInputSlots::Count; ++i) {
        if (!slotTaken[static_cast<std::size_t>(i)]) {
            slotTaken[static_cast<std::size_t>(i)] = true;
            return i;
        }
    }
    return -1;
}

void giveInputSlotBack(int slot)
{
    if (slot < 0 || slot >= PortInputSlots::Count)
        return;
    std::lock_guard lock(slotsMutex);
    slotTaken[static_cast<std::size_t>(slot)] = false;
}

const QString SystemErrorTitle = QStringLiteral(" ");

} // namespace

MidiPort::MidiPort(MidiSystem& system, QObject* owner)
    : QObject(owner), m_system(system), m_instanceIndex(takeInputSlot())
{
}

MidiPort::~MidiPort()
{
    // The input goes first: once its port is gone no callback can look this port up.
    if (m_inputOpen)
        closeInput();
    if (m_outputOpen)
        closeOutput();
    giveInputSlotBack(m_instanceIndex);
}

MidiResult MidiPort::openOutput(std::uint8_t device)
{
    m_outputDeviceId = device;
    std::unique_ptr<MidiOutputStream> stream;
    const MidiResult result = check(m_system.openOutput(device, stream));
    if (result == MidiResult::Ok) {
        {
            std::lock_guard lock(m_sendMutex);
            m_stream = std::move(stream);
        }
        m_inFlight = m_staleReturns = 0; // a new stream owes nothing
        attachStream();
        m_outputOpen = true;
        // Opening is told through the event loop, as the system's own notifications are.
        QMetaObject::invokeMethod(this, &MidiPort::outputOpened, Qt::QueuedConnection);
    }
    resetRing(true);
    return result;
}

MidiResult MidiPort::closeOutput()
{
    m_canSend = false;
    m_canQueue = false;
    m_outputOpen = false;
    std::unique_ptr<MidiOutputStream> closing;
    {
        std::lock_guard lock(m_sendMutex);
        closing = std::move(m_stream);
    }
    const MidiResult result = check(closing ? MidiResult::Ok : MidiResult::InvalidHandle);
    if (result != MidiResult::Ok)
        return result;
    closing.reset();
    QMetaObject::invokeMethod(this, &MidiPort::outputClosed, Qt::QueuedConnection);
    return result;
}

MidiResult MidiPort::openInput(std::uint8_t device)
{
    m_inputDeviceId = device;
    if (m_inputOpen)
        return MidiResult::Ok;
    if (m_instanceIndex < 0) {
        store(MidiResult::NoMemory);
        tell(SystemErrorTitle, QStringLiteral("No se puede abrir la entrada MIDI: ya hay %1 puertos MIDI en uso.")
                                   .arg(PortInputSlots::Count));
        return MidiResult::NoMemory;
    }
    // The input is closed before the port goes, so the callback never outlives it.
    auto callback = [this](MidiInputNotification notification, std::uint32_t message, std::uint32_t timestamp,
                           MidiInputBytes bytes) { deliverInput(notification, message, timestamp, bytes); };
    std::unique_ptr<MidiInputPort> port;
    const MidiResult result = check(m_system.openInput(device, callback, port));
    if (result == MidiResult::Ok) {
        m_input = std::move(port);
        m_inputOpen = true;
    }
    return result;
}

void MidiPort::closeInput()
{
    if (!m_inputOpen)
        return;
    m_inputOpen = false;
    m_input.reset();
    store(MidiResult::Ok);
}

bool MidiPort::sendShort(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) noexcept
{
    return sendShortWord(static_cast<std::int32_t>(status + data1 * 256u + data2 * 65536u));
}

bool MidiPort::sendShortWord(std::int32_t message) noexcept
{
    if (!m_outputOpen)
        return false;
    MidiResult result = MidiResult::InvalidHandle;
    {
        std::lock_guard lock(m_sendMutex);
        if (m_stream)
            result = m_stream->shortMessage(static_cast<std::uint32_t>(message));
    }
    return check(result) == MidiResult::Ok;
}

bool MidiPort::passOnLong(MidiInputBytes bytes) noexcept
{
    if (!m_outputOpen || bytes.empty())
        return false;
    // A view of the caller's bytes, not a copy: whatever keeps them beyond the send copies them.
    const QByteArray view =
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    return check(sendLongNow(view)) == MidiResult::Ok;
}

MidiResult MidiPort::sendLongNow(const QByteArray& bytes)
{
    std::lock_guard lock(m_sendMutex);
    return m_stream ? m_stream->longMessage(bytes) : MidiResult::InvalidHandle;
}

bool MidiPort::sendLong(const QByteArray& bytes)
{
    if (!m_outputOpen)
        return false;
    // A long message has a block of 256 bytes; a longer one is refused rather than cut.
    if (bytes.size() > LongMessageMax)
        return store(MidiResult::InvalidParam) == MidiResult::Ok;
    return store(sendLongNow(bytes)) == MidiResult::Ok;
}

bool MidiPort::queueEvent(std::int32_t delta, std::int32_t event)
{
    LUMISONA_EXPECT_THREAD(core::onWindowThread());
    const auto fill = static_cast<std::size_t>(m_fillIndex);
    int& count = m_count[fill];
    // Checked per event: a buffer the system holds or one that is full takes nothing, so no
    // stored event is ever overwritten.
    const bool stored = m_canQueue && m_free[fill] && count < BufferEvents;
    if (stored)
        m_buffers[fill][static_cast<std::size_t>(count++)] =
            MidiStreamEvent{static_cast<std::uint32_t>(delta), 0, static_cast<std::uint32_t>(event)};
    if (count + HighWaterRoom > BufferEvents - 1)
        m_full = true;
    return stored;
}

void MidiPort::switchToNextBuffer()
{
    LUMISONA_EXPECT_THREAD(core::onWindowThread());
    m_canSend = true;
    m_full = false;
    m_fillIndex = next(m_fillIndex);
    m_canQueue = m_fillIndex != m_sendIndex && m_fillIndex != m_doneIndex;
}

void MidiPort::sendBuffer()
{
    LUMISONA_EXPECT_THREAD(core::onWindowThread());
    const auto index = static_cast<std::size_t>(m_sendIndex);
    if (!m_free[index] || m_count[index] == 0) {
        m_canSend = false;
        return;
    }
    m_free[index] = false;
    ++m_inFlight;
    check(m_stream ? m_stream->queueBuffer(m_sendIndex, m_buffers[index].data(), m_count[index])
                   : MidiResult::InvalidHandle);
    m_sendIndex = next(m_sendIndex);
    if (m_sendIndex == m_doneIndex)
        m_canSend = false;
}

std::int32_t MidiPort::position()
{
    std::uint32_t ticks = 0;
    const MidiResult result = store(m_stream ? m_stream->position(ticks) : MidiResult::InvalidHandle);
    return result == MidiResult::Ok ? static_cast<std::int32_t>(ticks) : 0;
}

void MidiPort::restart()
{
    LUMISONA_EXPECT_THREAD(core::onWindowThread());
    rewindRing();
    m_full = false;
    check(m_stream ? m_stream->restart() : MidiResult::InvalidHandle);
}

void MidiPort::pause() { check(m_stream ? m_stream->pause() : MidiResult::InvalidHandle); }

void MidiPort::stop()
{
    LUMISONA_EXPECT_THREAD(core::onWindowThread());
    m_canSend = false;
    // The stream gives back every buffer it holds, later, through the event loop: those
    // returns belong to the play that ended, not to the rewound ring of the next one.
    m_staleReturns += m_inFlight;
    m_inFlight = 0;
    check(m_stream ? m_stream->stop() : MidiResult::InvalidHandle);
    store(MidiResult::Ok);
    resetRing(false);
    m_canQueue = m_outputOpen; // every buffer is free again
}

void MidiPort::reset() { check(m_stream ? m_stream->reset() : MidiResult::InvalidHandle); }

void MidiPort::startInput() { check(m_input ? m_input->start() : MidiResult::InvalidHandle); }

void MidiPort::stopInput() { check(m_input ? m_input->stop() : MidiResult::InvalidHandle); }

void MidiPort::resetInput() { check(m_input ? m_input->reset() : MidiResult::InvalidHandle); }

void MidiPort::allNotesOff()
{
    if (!m_outputOpen)
        return;
    for (int channel = 0; channel < midi::Channels; ++channel)
        sendShort(midi::status(midi::ControlChange, channel), midi::cc::AllNotesOff, 0);
}

QString MidiPort::errorText(MidiResult code) const
{
    const std::optional<QString> text = m_system.errorText(code);
    return text ? *text : QStringLiteral("Strange error number returned!");
}

void MidiPort::setTimeDivision(std::uint32_t ticksPerQuarter)
{
    if (!m_outputOpen)
        return;
    check(m_stream->setTimeDivision(ticksPerQuarter));
}

void MidiPort::setTempo(std::uint32_t microsPerQuarter)
{
    if (!m_outputOpen)
        return;
    m_tempo = microsPerQuarter;
    check(m_stream->setTempo(microsPerQuarter));
}

MidiResult MidiPort::setVolume(std::uint32_t value)
{
    return m_stream ? m_stream->setVolume(value) : MidiResult::InvalidHandle;
}

const MidiStreamEvent& MidiPort::queuedEvent(int buffer, int index) const
{
    return m_buffers.at(static_cast<std::size_t>(buffer)).at(static_cast<std::size_t>(index));
}

void MidiPort::deliverInput(MidiInputNotification notification, std::uint32_t message, std::uint32_t timestamp,
                            MidiInputBytes bytes)
{
    if (!m_inputCallback)
        return;
    // A handler's exception must not unwind into the system's input thread: it is told
    // like any failure, and input goes on.
    try {
        m_inputCallback(*this, notification, static_cast<std::int32_t>(timestamp), static_cast<std::int32_t>(message),
                        bytes);
    } catch (const std::exception& e) {
        tell(QStringLiteral("Lumisona"), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        tell(QStringLiteral("Lumisona"), QStringLiteral("Se ha producido un error inesperado."));
    }
}

MidiResult MidiPort::store(MidiResult result)
{
    m_lastResult = result;
    return result;
}

MidiResult MidiPort::check(MidiResult result)
{
    if (store(result) != MidiResult::Ok)
        tell(SystemErrorTitle, errorText(result));
    return result;
}

void MidiPort::tell(const QString& title, const QString& text) { emit failed(title, text); }

// Opening starts with every buffer free and ready; stopping leaves nothing to send.
void MidiPort::rewindRing()
{
    m_sendIndex = 0;
    m_fillIndex = 0;
    m_doneIndex = 0;
    m_count.fill(0);
}

void MidiPort::resetRing(bool readyToSend)
{
    rewindRing();
    m_free.fill(true);
    m_canSend = readyToSend;
    if (readyToSend)
        m_canQueue = true;
}

// The buffer that comes back is the one at the done index (buffers return in the order
// they were handed over). Its own count is cleared, not the fill buffer's: in lockstep they
// are the same buffer, and out of lockstep the fill buffer may hold a batch not yet sent.
void MidiPort::returnBuffer()
{
    if (m_staleReturns > 0) {
        --m_staleReturns;
        return;
    }
    m_inFlight = std::max(0, m_inFlight - 1);
    const auto returned = static_cast<std::size_t>(m_doneIndex);
    store(MidiResult::Ok);
    m_free[returned] = true;
    m_doneIndex = next(m_doneIndex);
    m_count[returned] = 0;
    m_canQueue = true;
    emit bufferDone();
}

void MidiPort::attachStream()
{
    connect(m_stream.get(), &MidiOutputStream::bufferDone, this, [this](int) { returnBuffer(); });
    connect(m_stream.get(), &MidiOutputStream::flaggedEventReached, this, &MidiPort::flaggedEventReached);
}

} // namespace lumisona::midi
