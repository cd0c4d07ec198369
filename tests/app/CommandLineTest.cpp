/*
 * Checks the command-line parsing. startupFileKind sorts a path by its extension in any case, and
 * parseCommandLine turns an argument list into an action, a file and conversion settings, or into
 * an error that names the bad option. Each test runs a table of cases and shows the arguments of
 * any case that fails.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace lumisona::app {

// Only the last extension of the last path part counts: "/dir.mid/file" is Unknown and
// "archive.tar.mid" is Midi. An empty path gives None, not Unknown, and an extension the program
// cannot open, such as gif, gives Unknown.
TEST(CommandLine, StartupFileKindTakesEveryKindItOpensInAnyCase)
{
    struct Case {
        const char* path;
        StartupFileKind kind;
    };
    const Case cases[] = {
        {"song.mid", StartupFileKind::Midi},
        {"SONG.MID", StartupFileKind::Midi},
        {"song.Mid", StartupFileKind::Midi},
        {"/a/b/score.bmp", StartupFileKind::Picture},
        {"score.BMP", StartupFileKind::Picture},
        {"score.Bmp", StartupFileKind::Picture},
        {"score.png", StartupFileKind::Picture},
        {"score.Ico", StartupFileKind::Picture},
        {"score.emf", StartupFileKind::Picture},
        {"score.WMF", StartupFileKind::Picture},
        {"score.gif", StartupFileKind::Unknown},
        {"noextension", StartupFileKind::Unknown},
        {"/dir.mid/file", StartupFileKind::Unknown},
        {"archive.tar.mid", StartupFileKind::Midi},
        {"", StartupFileKind::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(startupFileKind(QString::fromUtf8(c.path)), c.kind) << c.path;
}

TEST(CommandLine, OptionsAndFile)
{
    using A = CommandLine::Action;
    struct Case {
        QStringList args;
        A action;
        const char* file;
    };
    // Only the first of several files is kept. --version wins over a file given before it and
    // leaves the file empty. Qt's options are skipped together with their values, but an unknown
    // single-dash option is still an error. A conversion needs an output whose extension is known
    // and exactly one input. Where that fails, the input stays in file even though the action is
    // Error, as "-o out.txt in.mid" shows.
    const Case cases[] = {
        {{}, A::Run, ""},
        {{"song.mid"}, A::Run, "song.mid"},
        {{"--help"}, A::Help, ""},
        {{"song.mid", "--version"}, A::Version, ""},
        {{"--list-devices"}, A::ListDevices, ""},
        {{"--bogus"}, A::Error, ""},
        {{"a.mid", "b.bmp"}, A::Run, "a.mid"},
        // Qt's own options go to the application object, with their values.
        {{"-platform", "offscreen"}, A::Run, ""},
        {{"-style", "fusion", "song.mid"}, A::Run, "song.mid"},
        {{"--display", ":1", "-reverse", "b.bmp"}, A::Run, "b.bmp"},
        {{"-platform", "xcb", "--list-devices"}, A::ListDevices, ""},
        {{"-platform", "offscreen", "-bogus"}, A::Error, ""},
        // Conversions: -o OUT IN, --output OUT, --output=OUT; the output's kind by extension.
        {{"-o", "out.wav", "in.mid"}, A::Convert, "in.mid"},
        {{"in.mid", "--output", "out.MID"}, A::Convert, "in.mid"},
        {{"--output=out.mid", "in.mid"}, A::Convert, "in.mid"},
        {{"-o"}, A::Error, ""},
        {{"-o", "out.mid"}, A::Error, ""},
        {{"-o", "out.txt", "in.mid"}, A::Error, "in.mid"},
        {{"-o", "out.PNG", "in.bmp"}, A::Convert, "in.bmp"},
        {{"-o", "out.mid", "a.mid", "b.mid"}, A::Error, "a.mid"},
    };
    for (const Case& c : cases) {
        const CommandLine cmd = parseCommandLine(c.args);
        EXPECT_EQ(cmd.action, c.action) << c.args.join(' ').toStdString();
        EXPECT_EQ(cmd.file, QString::fromUtf8(c.file));
    }
    // The error text names the option it rejected, so a user can see which argument was wrong.
    EXPECT_TRUE(parseCommandLine({"--bogus"}).error.contains(QStringLiteral("--bogus")));
}

TEST(CommandLine, MaxColumnsGoesWithAConversion)
{
    struct Case {
        QStringList args;
        int maxColumns; // 0: an error
    };
    // Without --max-columns a conversion reads 20000 columns. These cases accept values from 725
    // to 1000000 inclusive, in both the spaced and the "=" form.
    const Case cases[] = {
        {{"-o", "out.mid", "in.mid"}, 20000},
        {{"-o", "out.mid", "--max-columns", "50000", "in.mid"}, 50000},
        {{"--max-columns=725", "-o", "out.wav", "in.mid"}, 725},
        {{"-o", "out.mid", "--max-columns", "1000000", "in.mid"}, 1000000},
        {{"-o", "out.mid", "--max-columns", "1000001", "in.mid"}, 0},
        {{"-o", "out.mid", "--max-columns", "724", "in.mid"}, 0},
        {{"-o", "out.mid", "--max-columns", "mucho", "in.mid"}, 0},
        {{"-o", "out.mid", "in.mid", "--max-columns"}, 0},
        {{"--max-columns", "30000", "in.mid"}, 0}, // nothing to convert
    };
    for (const Case& c : cases) {
        const CommandLine cmd = parseCommandLine(c.args);
        const std::string shown = c.args.join(' ').toStdString();
        // A maxColumns of 0 in the table marks a case that must fail, and its error must name
        // --max-columns.
        if (c.maxColumns == 0) {
            EXPECT_EQ(cmd.action, CommandLine::Action::Error) << shown;
            EXPECT_TRUE(cmd.error.contains(QStringLiteral("--max-columns"))) << shown;
        } else {
            EXPECT_EQ(cmd.action, CommandLine::Action::Convert) << shown;
            EXPECT_EQ(cmd.file, QStringLiteral("in.mid")) << shown;
            EXPECT_EQ(cmd.maxColumns, c.maxColumns) << shown;
        }
    }
}

TEST(CommandLine, ASoundFontGoesWithAConversion)
{
    struct Case {
        QStringList args;
        const char* soundFont; // empty: an error
    };
    // A non-ASCII path passes through unchanged. An empty value after "=", a missing value, or a
    // SoundFont given without -o is an error.
    const Case cases[] = {
        {{"-o", "out.wav", "--soundfont", "/sf/piano.sf2", "in.mid"}, "/sf/piano.sf2"},
        {{"--soundfont=/sf/órgano.sf3", "-o", "out.wav", "in.mid"}, "/sf/órgano.sf3"},
        {{"-o", "out.wav", "in.mid", "--soundfont"}, ""},
        {{"-o", "out.wav", "--soundfont=", "in.mid"}, ""},
        {{"--soundfont", "/sf/piano.sf2", "in.mid"}, ""}, // nothing to convert
    };
    for (const Case& c : cases) {
        const CommandLine cmd = parseCommandLine(c.args);
        const std::string shown = c.args.join(' ').toStdString();
        // An empty soundFont string in the table marks a case that must fail.
        if (*c.soundFont == '\0') {
            EXPECT_EQ(cmd.action, CommandLine::Action::Error) << shown;
            EXPECT_TRUE(cmd.error.contains(QStringLiteral("--soundfont"))) << shown;
        } else {
            EXPECT_EQ(cmd.action, CommandLine::Action::Convert) << shown;
            EXPECT_EQ(cmd.soundFont, QString::fromUtf8(c.soundFont)) << shown;
            EXPECT_EQ(cmd.file, QStringLiteral("in.mid")) << shown;
        }
    }
    // The help text has to list the option, so users can find it.
    EXPECT_TRUE(commandLineHelp().contains(QStringLiteral("--soundfont")));
}

} // namespace lumisona::app
