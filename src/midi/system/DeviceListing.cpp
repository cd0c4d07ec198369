#include "midi/system/DeviceListing.h"

#include "midi/system/MidiSystem.h"

#include <functional>

namespace lumisona::midi {

namespace {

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

QString deviceListingText(const MidiSystem& system)
{
    return section(QStringLiteral("Dispositivos de salida MIDI:"), system.outputDeviceCount(),
                   [&system](unsigned device) { return system.outputDeviceName(device); }) +
           section(QStringLiteral("Dispositivos de entrada MIDI:"), system.inputDeviceCount(),
                   [&system](unsigned device) { return system.inputDeviceName(device); });
}

} // namespace lumisona::midi
