#pragma once

#include "core/SettingsStore.h"

#include <QString>

#include <array>
#include <cstdint>

namespace lumisona::core {

// Every value the program keeps between runs, each at the state the program starts with
// when the store does not have it. The windows copy these into their controls after
// loading and back before saving.
struct SettingsValues {
    bool saveOnExit = true;                                            // "Guardar preferencias al Salir"
    std::uint32_t background = 0;                                      // colour value 0x00BBGGRR
    bool presentationMode = false;                                     // "Acordes (una columna estirada)"
    bool presentationScroll = false;                                   // "Seguimiento uniforme"
    std::uint8_t presentationZoom = 2;                                 // presentation magnification; any byte is kept
    std::int32_t rainbowMode = 1;                                      // "Arco Iris:" item index
    std::int32_t positionLabelLifetime = 1;                            // position message lifetime, 1..11
    bool programInstruments = true;                                    // "Programar instrumentos"
    bool centreLine = false;                                           // "Linea vertical al centro"
    bool pasteOver = true;                                             // "Pegar encima"
    bool midiEcho = false;                                             // "MIDI Echo"
    bool useMidiChannelInfo = false;                                   // "Usar información de Canal MIDI"
    bool autoStop = false;                                             // automatic stop when no more notes
    bool fillShapes = false;                                           // filled shapes
    std::array<std::uint8_t, 8> outputDevices{1, 0, 0, 0, 0, 0, 0, 0}; // non-zero = output device used
    std::array<std::uint8_t, 8> inputDevices{};                        // non-zero = input device opened
    std::array<std::uint8_t, 13> movePosition{};                       // carried through unread
    bool ignoreChannels11To16 = false;                                 // "Ignorar canales 11 .. 16,"
    bool allowSaturationZero = true;                                   // "Permitir Saturación = 0"
    bool showColumnPosition = false;                                   // "Mostrar Posicion Horizontal"
    bool magnifierGrid = false;                                        // "Mostrar Cuadriculado en la Lupa"
    bool useBackground = true;                                         // "Usar fondo"
    bool scrollWhenDrawingOutside = true;                              // "Desplazar ventana cuando"
    bool soundWhileDrawing = true;                                     // "Dibuja"
    bool soundWhileDrawingInMagnifier = false;                         // "Dibuja con la lupa"
    bool soundWhileSelecting = false;                                  // "Selecciona un area"
    bool showNote = true;                                              // "Mostrar Nota"
    bool channel10Drum = true;                                         // "Percusion" of channel 10
    bool channel16Drum = false;                                        // "Percusion" of channel 16
    bool continuousLine = false;                                       // join-points toggle
    bool clearPreviousScreen = false;                                  // "Borrar pantalla anterior"
    std::int32_t whereToPaste = 1;                                     // "Donde Pegar" item index
    std::int16_t polyphonyPosition = 32;                               // polyphony control position
    std::int32_t antiColourChannel = 16;
    QString midiFolder;    // "Directorio MIDI"
    QString pictureFolder; // "Directorio de Dibujos"
    // "Ruta de la Plantillas": the folder that holds "Plantillas", ending in a separator.
    // Empty means the templates installed with the program (a stored "D:\\" reads as empty).
    QString templateFolder;
    std::array<QString, 4> recentFiles; // recent-file menu captions, file1..file4
    std::int32_t canvasZoom = 1;        // "CanvasZoom", ours: the canvas view's zoom, 1..8
    // "SynthGain", ours: the built-in synthesizer's gain in hundredths, 0..100 ("Volumen
    // del sintetizador interno"). 60 lets sixteen channels sound one chord at full
    // velocity without clipping, with a single note still well above a whisper.
    std::int32_t synthGain = 60;
    // "WindowLeft", "WindowTop", "WindowWidth", "WindowHeight", "WindowMaximized", ours:
    // where the main window was when the program ended. A width of 0 means none stored:
    // the window opens at its designed size.
    std::int32_t windowLeft = 0;
    std::int32_t windowTop = 0;
    std::int32_t windowWidth = 0;
    std::int32_t windowHeight = 0;
    bool windowMaximized = false;
    // "SoundFont", ours: the built-in synthesizer's SoundFont file ("Banco de sonidos");
    // empty: default-GM.sf2 or the first SoundFont in /usr/share/sounds/sf2.
    QString soundFont;
    // "MidiDevNames", "MidiInDevNames", ours: what output and input devices 0..7 were when
    // the program ended ("JACK: ...", "ALSA: ...", as the device lists name them; empty for
    // none), so that each keeps its number when the system lists its ports in another order.
    std::array<QString, 8> outputDeviceIds;
    std::array<QString, 8> inputDeviceIds;
    // "Tool", ours: the drawing tool chosen when the program ended (its number; 255 none);
    // -1, never stored: the first start, which starts with "Dibujar Puntos".
    std::int32_t tool = -1;
    // "ToolsShown", "ToolsLeft", "ToolsTop", ours: whether the tools palette was open when
    // the program ended, and where. ToolsShown -1, never stored: the first start, which
    // opens it beside the main window.
    std::int32_t toolsShown = -1;
    std::int32_t toolsLeft = 0;
    std::int32_t toolsTop = 0;
    // "BeatGrid", "BeatsPerBar", ours: the bar and beat lines with their ruler shown, and
    // how many beats make a bar (2..7).
    bool beatGrid = true;
    std::int32_t beatsPerBar = 4;
    // "TimeZoom", ours: the canvas's time zoom (1..8) when it differs from "CanvasZoom", the
    // rows' zoom; 0: the same.
    std::int32_t timeZoom = 0;
    // "SnapToBeat", ours: lines, rectangles, the selection and the stamp land on beats split
    // in 1, 2 or 4; 0: where the mouse is.
    std::int32_t snapToBeat = 0;

    bool operator==(const SettingsValues&) const = default;
};

enum class SettingsLoadStatus {
    Loaded,          // every value there was read
    FirstRun,        // no settings file yet: all defaults
    WrongKind,       // a value had another kind or a damaged line; loading stopped there
    StoreDamaged,    // some lines are damaged, but no value that is read: all were read
    StoreCorrupt,    // the file is not a settings file at all; nothing of it was used
    StoreUnreadable, // the file could not be read
};

struct SettingsLoadResult {
    SettingsLoadStatus status = SettingsLoadStatus::Loaded;
    QString failedValue; // WrongKind: the name of the value that stopped the loading
    QString reason;      // Spanish, every line and value that went wrong; empty when all went well

    bool ok() const { return status == SettingsLoadStatus::Loaded || status == SettingsLoadStatus::FirstRun; }
};

// The message the program shows, once, for any load that is not ok(): a value of the
// wrong kind as much as a file that cannot be read. The result's reason says more.
QString settingsFailureTitle();
QString settingsFailureText();

// Reads every value of the store into values, in the fixed order of the settings. A value
// of the wrong kind or from a damaged line stops there: what was read before stays, the
// rest keep what values had.
SettingsLoadResult loadSettingsValues(const SettingsStore& store, SettingsValues& values);

// Writes "Savep", and all the others only when saveOnExit is set; without it the store keeps
// what an earlier run wrote.
void saveSettingsValues(const SettingsValues& values, SettingsStore& store);

// The whole read at start-up: a missing file is a first run and leaves values as they are;
// a file with damaged lines is read like a good one up to the first damaged value.
SettingsLoadResult loadSettingsFile(const QString& path, SettingsValues& values);

// The whole write at exit: merges into what the file holds and writes it atomically. A
// file that could not be loaded whole is moved aside first (SettingsStore::corruptCopyPath()).
SettingsStoreResult saveSettingsFile(const QString& path, const SettingsValues& values);

} // namespace lumisona::core
