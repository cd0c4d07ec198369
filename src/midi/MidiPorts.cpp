/*
 * Holds eight TMidiStream ports and public selection arrays that callers edit directly. Its
 * methods act on the selected outputs in device order.
 */
#include "midi/MidiPorts.h"

MidiPorts::MidiPorts(MidiSystem& system) : m_system(system)
{
    for (auto& p : m_ports)
        p = std::make_unique<TMidiStream>(system, nullptr);
}

MidiPorts::~MidiPorts() = default;

void MidiPorts::updateReferenceDevice()
{
    m_referenceDevice = 7;
    // Devices 0 to 6 only: with outputs 4 and 6 open the result is 4, and with none of them open
    // it is 7.
    for (int d = 0; d < 7; ++d) {
        if (m_ports[std::size_t(d)]->outputOpen()) {
            m_referenceDevice = d;
            return;
        }
    }
}

void MidiPorts::AllNotesOff()
{
    for (int d = 0; d < Count; ++d)
        if (selectedOutputs[std::size_t(d)])
            m_ports[std::size_t(d)]->Shut_up();
}

void MidiPorts::sendTempo(std::uint32_t tempo, std::uint32_t timeDivision, bool playing)
{
    for (int d = 0; d < Count; ++d) {
        if (!selectedOutputs[std::size_t(d)])
            continue;
        m_ports[std::size_t(d)]->SetTempo(tempo);
        if (!playing)
            m_ports[std::size_t(d)]->SetTimeDiv(timeDivision);
    }
}
