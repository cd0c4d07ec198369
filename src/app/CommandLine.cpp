/*
 * Turns the program's arguments into one CommandLine. It first strips the options Qt's application
 * object takes, then makes two passes. The first pass lets --help, --version or --list-devices
 * anywhere win over everything else. The second reads -o, --max-columns, --soundfont and the input
 * file, stopping at the first error. Cross-checks then reject options that only make sense with a
 * conversion. The help text, the version text and the two extension classifiers support the same
 * command line.
 */
#include "app/CommandLine.h"

#include <QFileInfo>

namespace lumisona::app {

namespace {

// The options Qt's application object takes for itself (single or double dash); they are
// left to it. The first list takes a value in the next argument.
const QStringList QtOptionsWithValue{QStringLiteral("platform"),
                                     QStringLiteral("platformpluginpath"),
                                     QStringLiteral("platformtheme"),
                                     QStringLiteral("plugin"),
                                     QStringLiteral("qwindowgeometry"),
                                     QStringLiteral("qwindowicon"),
                                     QStringLiteral("qwindowtitle"),
                                     QStringLiteral("display"),
                                     QStringLiteral("geometry"),
                                     QStringLiteral("style"),
                                     QStringLiteral("stylesheet"),
                                     QStringLiteral("session"),
                                     QStringLiteral("name"),
                                     QStringLiteral("title"),
                                     QStringLiteral("icon"),
                                     QStringLiteral("fontengine"),
                                     QStringLiteral("qmljsdebugger")};
// Flag-only Qt options are dropped without consuming the following argument.
const QStringList QtOptionsAlone{QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("nograb"),
                                 QStringLiteral("dograb"), QStringLiteral("sync")};

// The widest canvas a MIDI file can ever give.
constexpr int MaxColumns = 1'000'000;

// "--style" and "-style" both give "style". A plain name such as "a.mid", and a lone "-", give an
// empty string, which matches no Qt option.
QString optionName(const QString& arg)
{
    if (arg.startsWith(QLatin1String("--")))
        return arg.mid(2);
    return arg.startsWith(QLatin1Char('-')) ? arg.mid(1) : QString();
}

// The arguments without Qt's own options and their values.
QStringList withoutQtOptions(const QStringList& args)
{
    QStringList ours;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString name = optionName(args[i]);
        // A Qt option with a value also swallows the next argument, so "-style Fusion a.mid"
        // leaves only "a.mid". If the option comes last, i passes the end and the loop stops.
        if (QtOptionsWithValue.contains(name)) {
            ++i;
            continue;
        }
        if (!QtOptionsAlone.contains(name))
            ours.append(args[i]);
    }
    return ours;
}

} // namespace

CommandLine parseCommandLine(const QStringList& allArgs)
{
    CommandLine result;
    const QStringList args = withoutQtOptions(allArgs);
    // The first pass returns as soon as it finds one of these, so "-o x.mid --help" gives Help,
    // not an error about the missing input.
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
    bool maxColumnsGiven = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("-o") || arg == QLatin1String("--output") ||
            arg.startsWith(QLatin1String("--output="))) {
            // "--output=x.mid" gives mid(9) = "x.mid". The separate form takes the next argument,
            // and args.value returns an empty string past the end, which leads to the error below.
            QString value = arg.startsWith(QLatin1String("--output=")) ? arg.mid(9) : args.value(i + 1);
            if (!arg.startsWith(QLatin1String("--output=")))
                ++i;
            if (value.isEmpty()) {
                result.action = CommandLine::Action::Error;
                result.error = QStringLiteral("Falta el archivo de salida después de %1.").arg(arg);
                return result;
            }
            // A repeated -o overwrites the earlier output, so the last one counts.
            result.action = CommandLine::Action::Convert;
            result.output = value;
            continue;
        }
        if (arg == QLatin1String("--max-columns") || arg.startsWith(QLatin1String("--max-columns="))) {
            // 14 is the length of "--max-columns=".
            const bool joined = arg.startsWith(QLatin1String("--max-columns="));
            const QString value = joined ? arg.mid(14) : args.value(i + 1);
            if (!joined)
                ++i;
            bool number = false;
            const int columns = value.toInt(&number);
            // A non-number such as "abc" sets number to false. Bounds are inclusive: MinimumWidth
            // and 1 000 000 are both accepted.
            if (!number || columns < canvas::canvassize::MinimumWidth || columns > MaxColumns) {
                result.action = CommandLine::Action::Error;
                result.error = QStringLiteral("--max-columns pide un número de columnas entre %1 y %2.")
                                   .arg(canvas::canvassize::MinimumWidth)
                                   .arg(MaxColumns);
                return result;
            }
            result.maxColumns = columns;
            maxColumnsGiven = true;
            continue;
        }
        if (arg == QLatin1String("--soundfont") || arg.startsWith(QLatin1String("--soundfont="))) {
            const bool joined = arg.startsWith(QLatin1String("--soundfont="));
            // 12 is the length of "--soundfont=".
            const QString value = joined ? arg.mid(12) : args.value(i + 1);
            if (!joined)
                ++i;
            if (value.isEmpty()) {
                result.action = CommandLine::Action::Error;
                result.error = QStringLiteral("Falta el archivo SoundFont después de --soundfont.");
                return result;
            }
            result.soundFont = value;
            continue;
        }
        // A lone "-" is not an option and is taken as a file name.
        if (arg.startsWith(QLatin1Char('-')) && arg != QLatin1String("-")) {
            result.action = CommandLine::Action::Error;
            result.error = QStringLiteral("Opción desconocida: %1. Use --help para ver las opciones.").arg(arg);
            return result;
        }
        // A second file is an error only once -o has been seen. Before that, extra names are
        // passed over and the first one is kept.
        if (!result.file.isEmpty() && result.action == CommandLine::Action::Convert) {
            result.action = CommandLine::Action::Error;
            result.error = QStringLiteral("Sobra el argumento %1: se convierte un archivo a la vez.").arg(arg);
            return result;
        }
        if (result.file.isEmpty())
            result.file = arg;
    }
    // These checks run in order and only the first failing one sets the error. For example,
    // "--max-columns 900 a.mid" without -o reports the --max-columns message.
    if (maxColumnsGiven && result.action != CommandLine::Action::Convert) {
        result.action = CommandLine::Action::Error;
        result.error = QStringLiteral("--max-columns solo sirve al convertir con -o.");
    } else if (!result.soundFont.isEmpty() && result.action != CommandLine::Action::Convert) {
        result.action = CommandLine::Action::Error;
        result.error = QStringLiteral("--soundfont solo sirve al convertir con -o.");
    } else if (result.action == CommandLine::Action::Convert && result.file.isEmpty()) {
        result.action = CommandLine::Action::Error;
        result.error = QStringLiteral("Falta el archivo de entrada: lumisona -o SALIDA ENTRADA.");
    } else if (result.action == CommandLine::Action::Convert && outputKind(result.output) == OutputKind::Unknown) {
        result.action = CommandLine::Action::Error;
        result.error =
            QStringLiteral("No se sabe escribir %1: use .mid, .wav, .bmp, .png, .ico, .emf o .wmf.").arg(result.output);
    }
    return result;
}

QString commandLineHelp()
{
    return QStringLiteral(
        "Uso: lumisona [ARCHIVO]\n"
        "     lumisona [opciones]\n"
        "Pinte música: las columnas son el tiempo, las filas las notas MIDI, el color el canal y la velocidad.\n"
        "\n"
        "  ARCHIVO          abre el programa con un archivo MIDI (.mid) o una imagen\n"
        "                   (.bmp, .png, .ico, .emf, .wmf)\n"
        "  -o, --output SALIDA ENTRADA\n"
        "                   convierte sin ventanas: ENTRADA es un archivo MIDI o una imagen;\n"
        "                   SALIDA, por su extensión, un archivo MIDI (.mid), un sonido (.wav)\n"
        "                   o una imagen (.bmp, .png, .ico, .emf, .wmf). Termina con 0\n"
        "                   si SALIDA se escribió, 1 si ENTRADA no se pudo leer o SALIDA no se\n"
        "                   pudo escribir (entonces no queda SALIDA), 2 si la orden está mal.\n"
        "  --max-columns N  con -o, lee un archivo MIDI hasta N columnas (de 725 a\n"
        "                   1000000; 20000 si no se indica) y avisa si el archivo pide más\n"
        "  --soundfont ARCHIVO\n"
        "                   con -o, el sonido (.wav) suena con este SoundFont (.sf2, .sf3)\n"
        "                   en lugar del elegido en las preferencias\n"
        "  --list-devices   muestra los dispositivos MIDI de salida y de entrada y termina\n"
        "  --version        muestra la versión y termina\n"
        "  --help           muestra esta ayuda y termina\n");
}

QString versionText() { return QStringLiteral("Lumisona 2.0.0.0\n"); }

// QFileInfo::suffix takes what follows the last dot of the file name, lowercased. "Song.MID" gives
// Midi, "a.tar.png" gives Picture, and a name with no dot gives Unknown.
OutputKind outputKind(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("mid"))
        return OutputKind::Midi;
    if (suffix == QLatin1String("wav"))
        return OutputKind::Wav;
    if (suffix == QLatin1String("bmp") || suffix == QLatin1String("png") || suffix == QLatin1String("ico") ||
        suffix == QLatin1String("emf") || suffix == QLatin1String("wmf"))
        return OutputKind::Picture;
    return OutputKind::Unknown;
}

// Searches for the dot only in the file name, so a dot in a folder name ("my.dir/song") still
// gives Unknown.
StartupFileKind startupFileKind(const QString& path)
{
    if (path.isEmpty())
        return StartupFileKind::None;
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return StartupFileKind::Unknown;
    // Any case, and every kind of picture the program opens.
    const QString ext = name.mid(dot).toLower();
    if (ext == QLatin1String(".mid"))
        return StartupFileKind::Midi;
    for (const char* picture : {".bmp", ".png", ".ico", ".emf", ".wmf"})
        if (ext == QLatin1String(picture))
            return StartupFileKind::Picture;
    return StartupFileKind::Unknown;
}

} // namespace lumisona::app
