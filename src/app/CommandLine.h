#pragma once

#include "canvas/CanvasSize.h"

#include <QString>
#include <QStringList>

namespace lumisona::app {

// What the program was asked to do on its command line.
struct CommandLine {
    enum class Action { Run, Help, Version, ListDevices, Convert, Error };
    Action action = Action::Run;
    QString file;                                   // Run: the optional file to open; Convert: the input
    QString output;                                 // Convert: the file to write
    int maxColumns = canvas::canvassize::SoftLimit; // Convert: the widest canvas a MIDI file may need
    QString soundFont;                              // Convert: the SoundFont of a sound, for this once
    QString error;                                  // Error: what was wrong, in the program's words
};

// args without the program name. Qt's own options (-platform, -style, -display, ...) are
// passed over: the application object takes them.
CommandLine parseCommandLine(const QStringList& args);

QString commandLineHelp();
QString versionText();

// How a file named at start-up is opened, by its extension in any case: a MIDI file, or a
// picture (.bmp, .png, .ico, .emf, .wmf). None: no file named; Unknown: a file the program
// cannot open, which it says.
enum class StartupFileKind { None, Midi, Picture, Unknown };
StartupFileKind startupFileKind(const QString& path);

// What a conversion writes, by the output's extension (any case).
enum class OutputKind { Unknown, Midi, Wav, Picture };
OutputKind outputKind(const QString& path);

} // namespace lumisona::app
