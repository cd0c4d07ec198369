/*
 * Acts on a parsed command line and returns the process exit code: 0 for help, version or a
 * listing, 2 for a command-line error, and convertFile's code for a conversion. It returns -1 when
 * the caller must go on itself: always for Run, and for a .wav conversion or the device listing
 * when no backends are given. A QCoreApplication is built only for conversions and listings.
 */
#include "app/CommandLineWork.h"

#include "app/Conversion.h"
#include "core/SettingsStore.h"
#include "core/SettingsValues.h"
#include "midi/system/DeviceListing.h"
#include "midi/system/MidiSystem.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <unistd.h>

namespace lumisona::app {

// argv[0] is skipped, and each argument is decoded with the local 8-bit encoding.
CommandLine commandLineOf(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return parseCommandLine(args);
}

int runCommandLineWork(const CommandLine& cmd, int argc, char** argv, const CommandLineBackends* backends)
{
    switch (cmd.action) {
    case CommandLine::Action::Help:
        std::fputs(qUtf8Printable(commandLineHelp()), stdout);
        return 0;
    case CommandLine::Action::Version:
        std::fputs(qUtf8Printable(versionText()), stdout);
        return 0;
    case CommandLine::Action::Error:
        std::fprintf(stderr, "%s\n", qUtf8Printable(cmd.error));
        return 2;
    case CommandLine::Action::Convert: {
        // A sound needs the synthesizer backends, so without them the decision is left to the
        // caller before any application object exists.
        if (!backends && outputKind(cmd.output) == OutputKind::Wav)
            return -1;
        QCoreApplication core(argc, argv);
        // Progress goes to stderr only on a terminal, and only when the percentage changes. "\r%3d
        // %%" rewrites the same line, for example " 42 %".
        const bool terminal = isatty(fileno(stderr)) != 0;
        int shown = -1;
        const int rc = convertFile(
            cmd.file, cmd.output, core::SettingsStore::defaultPath(),
            backends ? backends->renderers : midi::OfflineRendererFactory(),
            [](const QString& text) { std::fprintf(stderr, "%s\n", qUtf8Printable(text)); },
            [terminal, &shown](int percent) {
                if (terminal && percent != shown) {
                    shown = percent;
                    std::fprintf(stderr, "\r%3d %%", percent);
                }
            },
            ConversionOptions{cmd.maxColumns, cmd.soundFont});
        // Ends the progress line so that later output starts on a line of its own.
        if (terminal && shown >= 0)
            std::fputs("\n", stderr);
        return rc;
    }
    case CommandLine::Action::ListDevices: {
        if (!backends)
            return -1;
        QCoreApplication core(argc, argv);
        const std::unique_ptr<midi::MidiSystem> midi = backends->midiSystem();
        // Numbered as the program numbers them: by what the settings remember of each.
        core::SettingsValues stored;
        // Loads the stored settings only to number the devices as the program does.
        core::loadSettingsFile(core::SettingsStore::defaultPath(), stored);
        midi::rememberStoredDevices(*midi, stored);
        std::fputs(qUtf8Printable(midi::deviceListingText(*midi)), stdout);
        return 0;
    }
    case CommandLine::Action::Run:
        return -1;
    }
    return -1;
}

} // namespace lumisona::app
