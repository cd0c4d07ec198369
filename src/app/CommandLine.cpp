#include "app/CommandLine.h"

#include <QFileInfo>

CommandLine parseCommandLine(const QStringList& args)
{
    CommandLine result;
    for (const QString& arg : args) {
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            result.action = CommandLine::Action::Help;
            return result;
        }
        if (arg == QLatin1String("--version")) {
            result.action = CommandLine::Action::Version;
            return result;
        }
        if (arg == QLatin1String("--list-devices")) {
            result.action = CommandLine::Action::ListDevices;
            return result;
        }
    }
    for (const QString& arg : args) {
        if (arg.startsWith(QLatin1Char('-')) && arg != QLatin1String("-")) {
            result.action = CommandLine::Action::Error;
            result.error = QStringLiteral("Opción desconocida: %1. Use --help para ver las opciones.").arg(arg);
            return result;
        }
        if (result.file.isEmpty())
            result.file = arg;
    }
    return result;
}

QString commandLineHelp()
{
    return QStringLiteral(
        "Uso: lumisona [opciones]\n"
        "Pinte música: las columnas son el tiempo, las filas las notas MIDI, el color el canal y la velocidad.\n"
        "\n"
        "  --list-devices   muestra los dispositivos MIDI de salida y de entrada y termina\n"
        "  --version        muestra la versión y termina\n"
        "  --help           muestra esta ayuda y termina\n");
}

QString versionText() { return QStringLiteral("Lumisona 2.0.0.0\n"); }

StartupFileKind startupFileKind(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return StartupFileKind::None;
    const QString ext = name.mid(dot);
    if (ext == QLatin1String(".mid") || ext == QLatin1String(".MID"))
        return StartupFileKind::Midi;
    if (ext == QLatin1String(".bmp") || ext == QLatin1String(".BMP"))
        return StartupFileKind::Picture;
    return StartupFileKind::None;
}
