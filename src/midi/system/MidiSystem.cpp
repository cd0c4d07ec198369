/*
 * Translates MidiResult codes into Spanish user messages and supplies base behaviour for
 * MidiSystem features it does not provide. errorText delegates to the shared table; setSoundFont
 * ignores its path and returns a default Result; creating an offline renderer always fails with a
 * NoSynthesizer problem and returns null.
 */
#include "midi/system/MidiSystem.h"

#include "midi/system/OfflineRenderer.h"

namespace lumisona::midi {

// Codes outside the listed cases give std::nullopt, so a caller can tell an unknown code from a
// known one and supply its own text.
std::optional<QString> standardMidiErrorText(MidiResult code)
{
    switch (code) {
    case MidiResult::Ok:
        return QStringLiteral("La orden se ha realizado correctamente.");
    case MidiResult::Error:
        return QStringLiteral("El sistema MIDI ha fallado sin indicar el motivo.");
    case MidiResult::BadDeviceId:
        return QStringLiteral("El número de dispositivo MIDI no existe.");
    case MidiResult::NotEnabled:
        return QStringLiteral("No se ha podido activar el controlador del dispositivo MIDI.");
    case MidiResult::Allocated:
        return QStringLiteral("El dispositivo MIDI ya está en uso. Ciérrelo en el otro programa y vuelva a "
                              "intentarlo.");
    case MidiResult::InvalidHandle:
        return QStringLiteral("El dispositivo MIDI no está abierto.");
    case MidiResult::NoDriver:
        return QStringLiteral("No hay ningún controlador MIDI disponible.");
    case MidiResult::NoMemory:
        return QStringLiteral("No hay memoria suficiente para la operación MIDI.");
    case MidiResult::NotSupported:
        return QStringLiteral("El dispositivo MIDI no admite esta operación.");
    case MidiResult::BadErrorNumber:
        return QStringLiteral("El número de error no corresponde a ningún error conocido.");
    case MidiResult::InvalidFlag:
        return QStringLiteral("Se ha pasado una opción no válida al sistema MIDI.");
    case MidiResult::InvalidParam:
        return QStringLiteral("Se ha pasado un valor no válido al sistema MIDI.");
    case MidiResult::Unprepared:
        return QStringLiteral("El bloque de eventos MIDI no estaba preparado.");
    case MidiResult::StillPlaying:
        return QStringLiteral("Todavía quedan eventos MIDI en cola o sonando.");
    case MidiResult::NotReady:
        return QStringLiteral("El dispositivo MIDI está ocupado. Vuelva a intentarlo dentro de un momento.");
    case MidiResult::NoSoundFont:
        return QStringLiteral("El sintetizador interno no encuentra ningún SoundFont (.sf2 o .sf3). Instale uno "
                              "o indique cuál usar en las preferencias.");
    case MidiResult::NoAudioOutput:
        return QStringLiteral("El sintetizador interno no encuentra ninguna salida de sonido que funcione.");
    default:
        return std::nullopt;
    }
}

std::optional<QString> MidiSystem::errorText(MidiResult code) const { return standardMidiErrorText(code); }

// The path is not used; a default-constructed Result is returned without checking the file.
core::Result MidiSystem::setSoundFont(const QString& path)
{
    static_cast<void>(path);
    return {};
}

// Both arguments are ignored, failure is always set to NoSynthesizer with a message, and the
// return value is nullptr, so callers must check the result before using it.
std::shared_ptr<OfflineRenderer>
MidiSystem::createOfflineRenderer(const QString& path, const SynthesizerOptions& options, core::Result& failure)
{
    static_cast<void>(path);
    static_cast<void>(options);
    failure =
        core::Result::failed(core::ProblemKind::NoSynthesizer,
                             QStringLiteral("Este sistema MIDI no tiene sintetizador interno para grabar sonido."));
    return nullptr;
}

} // namespace lumisona::midi
