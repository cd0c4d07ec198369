/*
 * Bridges saved settings and the MIDI system: it passes the stored device ids and selections of
 * each slot to the system, and formats the system's output and input devices as a numbered text
 * listing.
 */
#include "midi/system/DeviceListing.h"

#include "core/SettingsValues.h"
#include "midi/system/MidiSystem.h"

#include <functional>

namespace lumisona::midi {

namespace {

// Gives the heading, then one "  n: name" line per device, or "(ninguno)" when count is 0; two
// devices give lines numbered 0 and 1.
QString section(const QString& heading, unsigned count, const std::function<QString(unsigned)>& name)
{
    QString text = heading + QLatin1Char('\n');
    if (count == 0)
        text += QStringLiteral("  (ninguno)\n");
    for (unsigned device = 0; device < count; ++device)
        text += QStringLiteral("  %1: %2\n").arg(device).arg(name(device));
    return text;
}

} // namespace

void rememberStoredDevices(MidiSystem& system, const core::SettingsValues& values)
{
    std::vector<MidiSystem::RememberedDevice> outputs;
    std::vector<MidiSystem::RememberedDevice> inputs;
    // The loop length comes from outputDeviceIds, so the other three arrays must be at least as
    // long; a nonzero entry marks the slot as selected.
    for (std::size_t d = 0; d < values.outputDeviceIds.size(); ++d) {
        outputs.push_back({values.outputDeviceIds[d], values.outputDevices[d] != 0});
        inputs.push_back({values.inputDeviceIds[d], values.inputDevices[d] != 0});
    }
    system.rememberDevices(outputs, inputs);
}

QString deviceListingText(const MidiSystem& system)
{
    return section(QStringLiteral("Dispositivos de salida MIDI:"), system.outputDeviceCount(),
                   [&system](unsigned device) { return system.outputDeviceName(device); }) +
           section(QStringLiteral("Dispositivos de entrada MIDI:"), system.inputDeviceCount(),
                   [&system](unsigned device) { return system.inputDeviceName(device); });
}

} // namespace lumisona::midi
