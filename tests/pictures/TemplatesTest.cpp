// The template pictures the build writes with tools/make-templates: each opens as a score
// with its settings row, and its notes are slider colours on the channels it sets up.

#include "pictures/PictureFiles.h"

#include "canvas/ColourSelection.h"
#include "canvas/ScoreCanvas.h"
#include "colour/ColourModel.h"
#include "midi/InstrumentNames.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtEndian>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace lumisona::pictures {

namespace {

const QDir folder(QStringLiteral(LUMISONA_TEMPLATES_DIR));

// The template opened as the program opens a picture: the canvas becomes it.
canvas::ScoreCanvas opened(const QString& file)
{
    QImage picture;
    const core::Result loaded = loadPicture(folder.filePath(file), picture);
    EXPECT_TRUE(loaded) << qPrintable(file) << ": " << qPrintable(loaded.text());
    EXPECT_EQ(picture.height(), canvas::ScoreCanvas::Height) << qPrintable(file);
    canvas::ScoreCanvas canvas;
    EXPECT_TRUE(placePicture(canvas, picture, false));
    // Not widened: a template is at least as wide as a new canvas.
    EXPECT_EQ(canvas.width(), picture.width()) << qPrintable(file);
    return canvas;
}

struct Channel {
    int channel;
    int program;
    int volume;
    int pan;
};

struct TemplateSetup {
    const char* file;
    int tempo; // the tempo slider's value
    std::vector<Channel> channels;
};

const std::vector<TemplateSetup> setups{
    {"Escala_Do_mayor.bmp", 5000, {{0, 0, 100, 64}, {4, 32, 90, 64}}},
    {"Escala_La_menor.bmp", 5555, {{0, 0, 100, 64}, {4, 32, 90, 64}}},
    {"Escala_pentatonica_La_menor.bmp", 5000, {{0, 0, 100, 64}, {4, 32, 90, 64}}},
    {"Progresion_I_V_vi_IV.bmp", 4545, {{0, 0, 95, 64}, {4, 33, 105, 64}}},
    {"Progresion_ii_V_I.bmp", 4166, {{0, 4, 90, 64}, {4, 32, 110, 64}}},
    {"Blues_12_compases_La.bmp", 5555, {{0, 16, 85, 64}, {4, 33, 110, 64}}},
    {"Bateria_rock.bmp", 4166, {{9, 0, 110, 64}}},
    {"Bateria_bossa_nova.bmp", 3846, {{9, 0, 105, 64}}},
    {"Bateria_shuffle.bmp", 4545, {{9, 0, 110, 64}}},
    {"Arpegios_pop_Do.bmp", 5000, {{0, 46, 110, 80}, {5, 48, 80, 48}, {4, 32, 100, 64}}},
    {"Arpegios_La_menor.bmp", 6250, {{1, 11, 100, 40}, {3, 12, 100, 88}, {4, 42, 90, 64}}},
    {"Arpegios_canon_colores.bmp", 6250, {{0, 0, 100, 40}, {6, 0, 100, 64}, {10, 0, 100, 88}, {4, 32, 95, 64}}},
};

// The channels of every note pixel (black is silence), and whether each pixel is a colour
// the sliders make: "Recoger color" on it leaves the sliders giving it back.
std::set<int> noteChannels(const canvas::ScoreCanvas& canvas, int& foreignColours)
{
    std::set<int> channels;
    std::map<std::uint32_t, bool> sliderColour;
    foreignColours = 0;
    for (int row = 0; row < canvas::ScoreCanvas::NoteRows; ++row)
        for (int x = 0; x < canvas.width(); ++x) {
            const std::uint32_t c = canvas.GetPixel(x, row);
            if (c == 0)
                continue;
            channels.insert(colour::DecodeNote(c, colour::ColourRules{}).channel);
            auto [at, isNew] = sliderColour.try_emplace(c, false);
            if (isNew) {
                canvas::ColourSelection sliders;
                sliders.startUp();
                sliders.pickColour(c);
                at->second = sliders.currentColour == c;
            }
            if (!at->second)
                ++foreignColours;
        }
    return channels;
}

// How many notes start on this note's row between the two columns: runs of one colour.
int notesOn(const canvas::ScoreCanvas& canvas, int note, int from, int to)
{
    const int row = canvas::ScoreCanvas::rowOfNote(note);
    int starts = 0;
    for (int x = from; x < to; ++x) {
        const std::uint32_t c = canvas.GetPixel(x, row);
        if (c != 0 && (x == 0 || canvas.GetPixel(x - 1, row) != c))
            ++starts;
    }
    return starts;
}

} // namespace

TEST(Templates, EveryFileIsAWholeScorePictureWithItsSettingsRow)
{
    const QStringList files = folder.entryList({QStringLiteral("*.bmp")}, QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), 12) << "in " << qPrintable(folder.path());
    const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_]+\\.bmp$"));
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_TRUE(plainName.match(file).hasMatch());
        QFile bytes(folder.filePath(file));
        ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
        const QByteArray head = bytes.read(30);
        ASSERT_EQ(head.size(), 30);
        EXPECT_TRUE(head.startsWith("BM"));
        EXPECT_EQ(qFromLittleEndian<quint16>(head.constData() + 28), 24);

        const canvas::ScoreCanvas canvas = opened(file);
        EXPECT_GE(canvas.width(), canvas::ScoreCanvas::DefaultWidth);
        EXPECT_LE(canvas.width(), 1500);
        EXPECT_EQ(canvas.width() % 80, 0) << "a whole number of 4/4 bars of 20-column beats";

        const SettingsRowRead row = readSettingsRow(canvas);
        ASSERT_TRUE(row.tempo);
        EXPECT_EQ(row.antiColourChannel, 16);
        for (int c = 0; c < 16; ++c) {
            const auto i = std::size_t(c);
            EXPECT_TRUE(row.program[i] && row.pan[i] && row.volume[i]) << "channel " << c + 1;
            EXPECT_EQ(row.device[i], 0);
            EXPECT_EQ(row.outputChannel[i], c);
            EXPECT_EQ(row.enabled[i], true);
        }

        int foreign = 0;
        const std::set<int> channels = noteChannels(canvas, foreign);
        EXPECT_FALSE(channels.empty()) << "no notes";
        EXPECT_EQ(foreign, 0) << "pixels the colour sliders cannot make";
    }
}

TEST(Templates, EachSetsUpTheChannelsItsNotesUse)
{
    for (const TemplateSetup& setup : setups) {
        const QString file = QString::fromLatin1(setup.file);
        SCOPED_TRACE(setup.file);
        ASSERT_TRUE(folder.exists(file));
        const canvas::ScoreCanvas canvas = opened(file);
        const SettingsRowRead row = readSettingsRow(canvas);
        EXPECT_EQ(row.tempo, setup.tempo);

        std::set<int> configured;
        for (const Channel& ch : setup.channels) {
            const auto i = std::size_t(ch.channel);
            configured.insert(ch.channel);
            EXPECT_EQ(row.program[i], ch.program) << "channel " << ch.channel + 1;
            EXPECT_EQ(row.volume[i], ch.volume) << "channel " << ch.channel + 1;
            EXPECT_EQ(row.pan[i], ch.pan) << "channel " << ch.channel + 1;
        }
        // The channels the template does not play keep the program's own instruments.
        for (int c = 0; c < 16; ++c) {
            if (!configured.count(c)) {
                EXPECT_EQ(row.program[std::size_t(c)], midi::instruments::Defaults[std::size_t(c)])
                    << "channel " << c + 1;
            }
        }

        int foreign = 0;
        EXPECT_EQ(noteChannels(canvas, foreign), configured);
    }
}

TEST(Templates, NotesSitOnTheirPitchesAndChannels)
{
    struct Spot {
        const char* file;
        int column;
        int note;
        int channel; // -1: silence
    };
    const Spot spots[] = {
        // The scale starts on middle C, each quarter note ending before the next.
        {"Escala_Do_mayor.bmp", 0, 60, 0},
        {"Escala_Do_mayor.bmp", 17, 60, 0},
        {"Escala_Do_mayor.bmp", 18, 60, -1},
        {"Escala_Do_mayor.bmp", 20, 62, 0},
        {"Escala_Do_mayor.bmp", 140, 72, 0},
        {"Escala_Do_mayor.bmp", 280, 84, 0},
        {"Escala_Do_mayor.bmp", 0, 36, 4},
        {"Escala_Do_mayor.bmp", 965, 64, 0},
        {"Escala_La_menor.bmp", 0, 57, 0},
        {"Escala_La_menor.bmp", 40, 60, 0},
        {"Escala_La_menor.bmp", 100, 65, 0},
        {"Escala_pentatonica_La_menor.bmp", 20, 60, 0},
        {"Escala_pentatonica_La_menor.bmp", 40, 62, 0},
        {"Escala_pentatonica_La_menor.bmp", 20, 59, -1},
        // C, G, Am, F over the bass.
        {"Progresion_I_V_vi_IV.bmp", 0, 60, 0},
        {"Progresion_I_V_vi_IV.bmp", 0, 64, 0},
        {"Progresion_I_V_vi_IV.bmp", 0, 48, 4},
        {"Progresion_I_V_vi_IV.bmp", 80, 59, 0},
        {"Progresion_I_V_vi_IV.bmp", 160, 57, 0},
        {"Progresion_I_V_vi_IV.bmp", 240, 65, 0},
        {"Progresion_I_V_vi_IV.bmp", 250, 41, 4},
        // Dm7 over D, the walk goes on to G7.
        {"Progresion_ii_V_I.bmp", 0, 62, 0},
        {"Progresion_ii_V_I.bmp", 0, 65, 0},
        {"Progresion_ii_V_I.bmp", 0, 38, 4},
        {"Progresion_ii_V_I.bmp", 80, 43, 4},
        {"Progresion_ii_V_I.bmp", 80, 65, 0},
        // D7 in the fifth bar.
        {"Blues_12_compases_La.bmp", 320, 66, 0},
        {"Blues_12_compases_La.bmp", 320, 38, 4},
        {"Blues_12_compases_La.bmp", 0, 61, 0},
        // Drums on channel 10.
        {"Bateria_rock.bmp", 0, 36, 9},
        {"Bateria_rock.bmp", 0, 49, 9},
        {"Bateria_rock.bmp", 10, 42, 9},
        {"Bateria_rock.bmp", 20, 38, 9},
        {"Bateria_rock.bmp", 50, 36, 9},
        {"Bateria_rock.bmp", 310, 46, 9},
        {"Bateria_bossa_nova.bmp", 0, 37, 9},
        {"Bateria_bossa_nova.bmp", 30, 36, 9},
        {"Bateria_bossa_nova.bmp", 100, 37, 9},
        {"Bateria_shuffle.bmp", 13, 42, 9},
        {"Bateria_shuffle.bmp", 33, 36, 9},
        {"Bateria_shuffle.bmp", 60, 38, 9},
        // Arpeggios: the harp over strings and bass; rising and falling notes; chord tones
        // by colour.
        {"Arpegios_pop_Do.bmp", 0, 72, 0},
        {"Arpegios_pop_Do.bmp", 0, 60, 5},
        {"Arpegios_pop_Do.bmp", 0, 36, 4},
        {"Arpegios_La_menor.bmp", 0, 57, 1},
        {"Arpegios_La_menor.bmp", 40, 72, 3},
        {"Arpegios_La_menor.bmp", 0, 45, 4},
        {"Arpegios_canon_colores.bmp", 0, 48, 0},
        {"Arpegios_canon_colores.bmp", 10, 55, 10},
        {"Arpegios_canon_colores.bmp", 30, 64, 6},
    };
    for (const Spot& spot : spots) {
        const canvas::ScoreCanvas canvas = opened(QString::fromLatin1(spot.file));
        const std::uint32_t c = canvas.GetPixel(spot.column, canvas::ScoreCanvas::rowOfNote(spot.note));
        SCOPED_TRACE(testing::Message() << spot.file << ", column " << spot.column << ", note " << spot.note);
        if (spot.channel < 0) {
            EXPECT_EQ(c, 0u);
        } else {
            ASSERT_NE(c, 0u);
            EXPECT_EQ(colour::DecodeNote(c, colour::ColourRules{}).channel, spot.channel);
        }
    }
}

TEST(Templates, RepeatedStrokesAreNotesOfTheirOwn)
{
    // Twelve bars of eighths; the rock pattern gives a crash and an open hi-hat a closed
    // one's place every four bars.
    const canvas::ScoreCanvas rock = opened(QStringLiteral("Bateria_rock.bmp"));
    EXPECT_EQ(notesOn(rock, 42, 80, 160), 8);
    EXPECT_EQ(notesOn(rock, 42, 0, rock.width()), 12 * 8 - 3 - 3);
    EXPECT_EQ(notesOn(rock, 38, 240, 320), 5);
    const canvas::ScoreCanvas bossa = opened(QStringLiteral("Bateria_bossa_nova.bmp"));
    EXPECT_EQ(notesOn(bossa, 42, 0, bossa.width()), 12 * 8);
    EXPECT_EQ(notesOn(bossa, 37, 0, 160), 5);
    const canvas::ScoreCanvas shuffle = opened(QStringLiteral("Bateria_shuffle.bmp"));
    EXPECT_EQ(notesOn(shuffle, 36, 0, shuffle.width()), 12 * 3);
    // A bass note in every bar under the scale, each bar a note of its own.
    const canvas::ScoreCanvas scale = opened(QStringLiteral("Escala_Do_mayor.bmp"));
    EXPECT_EQ(notesOn(scale, 36, 0, scale.width()), scale.width() / 80);
}

} // namespace lumisona::pictures
