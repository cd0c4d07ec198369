#include "midi/system/MidiSystem.h"

#include "midi/system/OfflineRenderer.h"

namespace lumisona::midi {

std::optional<QString> standardMidiErrorText(MidiResult code)
{
    switch (code) {
    case midiresult::Ok:
        return QStringLiteral("La orden se ha realizado correctamente.");
    case midiresult::Error:
        return QStringLiteral("El sistema MIDI ha fallado sin indicar el motivo.");
    case midiresult::BadDeviceId:
        return QStringLiteral("El número de dispositivo MIDI no existe.");
    case midiresult::NotEnabled:
        return QStringLiteral("No se ha podido activar el controlador del dispositivo MIDI.");
    case midiresult::Allocated:
        return QStringLiteral("El dispositivo MIDI ya está en uso. Ciérrelo en el otro programa y vuelva a "
                              "intentarlo.");
    case midiresult::InvalidHandle:
        return QStringLiteral("El dispositivo MIDI no está abierto.");
    case midiresult::NoDriver:
        return QStringLiteral("No hay ningún controlador MIDI disponible.");
    case midiresult::NoMemory:
        return QStringLiteral("No hay memoria suficiente para la operación MIDI.");
    case midiresult::NotSupported:
        return QStringLiteral("El dispositivo MIDI no admite esta operación.");
    case midiresult::BadErrorNumber:
        return QStringLiteral("El número de error no corresponde a ningún error conocido.");
    case midiresult::InvalidFlag:
        return QStringLiteral("Se ha pasado una opción no válida al sistema MIDI.");
    case midiresult::InvalidParam:
        return QStringLiteral("Se ha pasado un valor no válido al sistema MIDI.");
    case midiresult::Unprepared:
        return QStringLiteral("El bloque de eventos MIDI no estaba preparado.");
    case midiresult::StillPlaying:
        return QStringLiteral("Todavía quedan eventos MIDI en cola o sonando.");
    case midiresult::NotReady:
        return QStringLiteral("El dispositivo MIDI está ocupado. Vuelva a intentarlo dentro de un momento.");
    case midiresult::NoSoundFont:
        return QStringLiteral("El sintetizador interno no encuentra ningún SoundFont (.sf2 o .sf3). Instale uno "
                              "o indique cuál usar en las preferencias.");
    case midiresult::NoAudioOutput:
        return QStringLiteral("El sintetizador interno no encuentra ninguna salida de sonido que funcione.");
    default:
        return std::nullopt;
    }
}

std::optional<QString> MidiSystem::errorText(MidiResult code) const { return standardMidiErrorText(code); }

core::Result MidiSystem::setSoundFont(const QString& path)
{
    static_cast<void>(path);
    return {};
}

std::shared_ptr<OfflineRenderer>
MidiSystem::createOfflineRenderer(const QString& path, const SynthesizerOptions& options, core::Result& failure)
{
    static_cast<void>(path);
    static_cast<void>(options);
    failure =
        core::Result::failed(QStringLiteral("Este sistema MIDI no tiene sintetizador interno para grabar sonido."));
    return nullptr;
}

} // namespace lumisona::midi
