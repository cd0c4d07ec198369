#pragma once

#include <QString>
#include <QStringList>

// What the program was asked to do on its command line.
struct CommandLine {
    enum class Action { Run, Help, Version, ListDevices, Convert, Error };
    Action action = Action::Run;
    QString file;   // Run: the optional file to open; Convert: the input
    QString output; // Convert: the file to write
    QString error;  // Error: what was wrong, in the program's words
};

// args without the program name. Qt's own options (-platform, -style, -display, ...) are
// passed over: the application object takes them.
CommandLine parseCommandLine(const QStringList& args);

QString commandLineHelp();
QString versionText();

// How a file named at start-up is opened: only the all-lower and all-upper spellings of
// the extension count (".mid"/".MID", ".bmp"/".BMP"); anything else is ignored.
enum class StartupFileKind { None, Midi, Picture };
StartupFileKind startupFileKind(const QString& path);

// What a conversion writes, by the output's extension (any case).
enum class OutputKind { Unknown, Midi, Wav, Picture };
OutputKind outputKind(const QString& path);
