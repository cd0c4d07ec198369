// make-templates OUTDIR [NAME...]
//
// Writes the template pictures ("Plantillas") a new score can start from: scales, chord
// progressions, drum patterns and arpeggios, each a 24-bit bitmap of all 129 rows with its
// settings row. The build runs it; given names, it checks that they are exactly the files
// it writes, so the build's list and this program cannot drift apart.
//
// Time: with the default time division the tempo display's beat ("Velocidad :100 bpm")
// lasts 20 columns whatever the tempo, so a 4/4 bar is 80 columns. Every template is a
// whole number of bars and at least as wide as a new canvas, so that opening one gives a
// canvas of exactly its width (placePicture widens narrower pictures with background).

#include "canvas/ColourSelection.h"
#include "canvas/ScoreCanvas.h"
#include "colour/ColourModel.h"
#include "midi/InstrumentNames.h"
#include "pictures/PictureFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumisona::tools {

namespace {

constexpr int ColumnsPerBeat = 20;
constexpr int ColumnsPerBar = 4 * ColumnsPerBeat;
constexpr int Eighth = ColumnsPerBeat / 2;
constexpr int Sixteenth = ColumnsPerBeat / 4;
constexpr int DrumChannel = 9; // MIDI channel 10

// General MIDI programs (0-based) and drum notes.
namespace gm {
constexpr int Piano = 0, ElectricPiano = 4, Vibraphone = 11, Marimba = 12, Organ = 16, AcousticBass = 32,
              FingerBass = 33, Cello = 42, Harp = 46, Strings = 48, StandardKit = 0;
constexpr int BassDrum = 36, SideStick = 37, Snare = 38, ClosedHat = 42, OpenHat = 46, Crash = 49;
} // namespace gm

// The tempo slider's value for a tempo display of `bpm`.
int tempoFor(int bpm) { return 60'000'000 / (bpm * 120); }

[[noreturn]] void fail(const std::string& what) { throw std::logic_error(what); }

// The colour the main window's sliders make for this channel and velocity: the channel
// slider at `channel`, the velocity slider at twice the velocity, the saturation as the
// velocity rule leaves it.
std::uint32_t noteColour(int channel, int velocity)
{
    canvas::ColourSelection sliders;
    sliders.startUp();
    sliders.channelPosition = channel;
    sliders.velocityPosition = 2 * velocity;
    sliders.applyVelocity();
    const colour::NoteColour back = colour::DecodeNote(sliders.currentColour, colour::ColourRules{});
    if (back.channel != channel || back.velocity != velocity)
        fail("channel " + std::to_string(channel + 1) + ", velocity " + std::to_string(velocity) +
             " has no colour of its own");
    return sliders.currentColour;
}

// A chord: its root's pitch class (0 = C) and its intervals above the root.
struct Chord {
    int root;
    std::vector<int> intervals;
};

const std::vector<int> Major{0, 4, 7}, Minor{0, 3, 7}, Dominant7{0, 4, 7, 10}, Minor7{0, 3, 7, 10}, Major7{0, 4, 7, 11};

// The pitch of pitch class `pc` in the octave from `low` (low .. low + 11).
int inOctaveFrom(int pc, int low) { return low + ((pc - low) % 12 + 12) % 12; }

// A close position: every chord tone in the octave from `low`.
std::vector<int> voicing(const Chord& chord, int low)
{
    std::vector<int> pitches;
    for (int interval : chord.intervals)
        pitches.push_back(inOctaveFrom(chord.root + interval, low));
    std::sort(pitches.begin(), pitches.end());
    return pitches;
}

// Step k of the chord's tones going up from `rootPitch`: root, third, fifth (, seventh),
// then the same an octave higher.
int chordTone(const Chord& chord, int rootPitch, int k)
{
    const int n = int(chord.intervals.size());
    return rootPitch + chord.intervals[std::size_t(k % n)] + 12 * (k / n);
}

class Score {
public:
    Score(int bars, int bpm) : m_canvas(bars * ColumnsPerBar)
    {
        if (m_canvas.width() < canvas::ScoreCanvas::DefaultWidth)
            fail("a template narrower than a new canvas");
        m_canvas.fill(0);
        m_settings.tempo = tempoFor(bpm);
        for (std::size_t c = 0; c < 16; ++c) {
            m_settings.program[c] = midi::instruments::Defaults[c];
            m_settings.pan[c] = 64;
            m_settings.volume[c] = 100;
            m_settings.device[c] = 0;
            m_settings.outputChannel[c] = int(c);
            m_settings.enabled[c] = true;
        }
    }

    int bars() const { return m_canvas.width() / ColumnsPerBar; }

    void instrument(int channel, int program, int volume = 100, int pan = 64)
    {
        const auto c = std::size_t(channel);
        m_settings.program[c] = program;
        m_settings.volume[c] = volume;
        m_settings.pan[c] = pan;
    }

    // A note sounding from `column` for `columns` columns, of which the last `gap` are left
    // black: the next note on the same row starts again instead of lengthening this one.
    void note(int channel, int pitch, int velocity, int column, int columns, int gap = 2)
    {
        if (pitch < 0 || pitch > 127 || column < 0 || column + columns > m_canvas.width() || columns - gap < 1)
            fail("note " + std::to_string(pitch) + " at column " + std::to_string(column) + " does not fit");
        const int row = canvas::ScoreCanvas::rowOfNote(pitch);
        const std::uint32_t colour = noteColour(channel, velocity);
        for (int x = column; x < column + columns - gap; ++x) {
            if (m_canvas.GetPixel(x, row) != 0)
                fail("two notes on note " + std::to_string(pitch) + " at column " + std::to_string(x));
            m_canvas.SetPixel(x, row, colour);
        }
    }

    // A drum stroke on channel 10, a sixteenth long with one black column after it.
    void hit(int drum, int velocity, int column) { note(DrumChannel, drum, velocity, column, Sixteenth, 1); }

    core::Result save(const QString& path)
    {
        pictures::writeSettingsRow(m_canvas, m_settings);
        return pictures::savePictureFile(path, m_canvas);
    }

private:
    canvas::ScoreCanvas m_canvas;
    pictures::SettingsRowValues m_settings;
};

// ---- Scales ----------------------------------------------------------------------------

// Two octaves up and down from `root` in quarter notes, then in eighths, each run ending
// on the root held to the bar line; then the tonic chord for a bar. A bass holds the root
// through every bar.
Score scale(int root, const std::vector<int>& steps, const std::vector<int>& tonic, int bpm)
{
    std::vector<int> run;
    for (int octave = 0; octave < 2; ++octave)
        for (int step : steps)
            run.push_back(root + 12 * octave + step);
    run.push_back(root + 24);
    for (int i = int(run.size()) - 2; i >= 0; --i)
        run.push_back(run[std::size_t(i)]);

    const auto toBarLine = [](int column) { return (column / ColumnsPerBar + 1) * ColumnsPerBar; };
    const int quarterEnd = toBarLine((int(run.size()) - 1) * ColumnsPerBeat);
    const int eighthEnd = toBarLine(quarterEnd + (int(run.size()) - 1) * Eighth);
    Score score(eighthEnd / ColumnsPerBar + 1, bpm);
    score.instrument(0, gm::Piano, 100, 64);
    score.instrument(4, gm::AcousticBass, 90, 64);

    int at = 0;
    for (std::size_t i = 0; i < run.size(); ++i, at += ColumnsPerBeat)
        score.note(0, run[i], i % 4 == 0 ? 95 : 85, at, i + 1 < run.size() ? ColumnsPerBeat : quarterEnd - at);
    at = quarterEnd;
    for (std::size_t i = 0; i < run.size(); ++i, at += Eighth)
        score.note(0, run[i], i % 2 == 0 ? 90 : 80, at, i + 1 < run.size() ? Eighth : eighthEnd - at);
    for (int interval : tonic)
        score.note(0, root + interval, 80, eighthEnd, ColumnsPerBar);
    for (int bar = 0; bar < score.bars(); ++bar)
        score.note(4, root - 24, 75, bar * ColumnsPerBar, ColumnsPerBar);
    return score;
}

// ---- Chord progressions: held chords on channel 1, a bass line on channel 5 -------------

Score popProgression()
{
    // I - V - vi - IV in C, three times; the bass plays the root in eighths.
    const std::vector<Chord> chords{{0, Major}, {7, Major}, {9, Minor}, {5, Major}};
    Score score(12, 110);
    score.instrument(0, gm::Piano, 95, 64);
    score.instrument(4, gm::FingerBass, 105, 64);
    for (int bar = 0; bar < score.bars(); ++bar) {
        const Chord& chord = chords[std::size_t(bar % 4)];
        const int at = bar * ColumnsPerBar;
        for (int pitch : voicing(chord, 55))
            score.note(0, pitch, 75, at, ColumnsPerBar);
        for (int e = 0; e < 8; ++e)
            score.note(4, inOctaveFrom(chord.root, 40), e % 2 == 0 ? 95 : 75, at + e * Eighth, Eighth);
    }
    return score;
}

Score twoFiveOne()
{
    // ii - V - I in C, F and B flat (the I held two bars); a walking bass in quarter notes:
    // root, third, fifth and a half step into the next root.
    std::vector<Chord> chords;
    for (int key : {0, 5, 10}) {
        chords.push_back({(key + 2) % 12, Minor7});
        chords.push_back({(key + 7) % 12, Dominant7});
        chords.push_back({key, Major7});
        chords.push_back({key, Major7});
    }
    Score score(int(chords.size()), 120);
    score.instrument(0, gm::ElectricPiano, 90, 64);
    score.instrument(4, gm::AcousticBass, 110, 64);
    for (std::size_t bar = 0; bar < chords.size(); ++bar) {
        const Chord& chord = chords[bar];
        const int at = int(bar) * ColumnsPerBar;
        for (int pitch : voicing(chord, 55))
            score.note(0, pitch, 70, at, ColumnsPerBar);
        const int root = inOctaveFrom(chord.root, 36);
        const int fifth = root + chord.intervals[2];
        const int nextRoot = inOctaveFrom(chords[(bar + 1) % chords.size()].root, 36);
        const int approach =
            std::abs(nextRoot + 1 - fifth) < std::abs(nextRoot - 1 - fifth) ? nextRoot + 1 : nextRoot - 1;
        const int walk[4] = {root, root + chord.intervals[1], fifth, approach};
        for (int beat = 0; beat < 4; ++beat)
            score.note(4, walk[beat], beat == 0 ? 95 : 85, at + beat * ColumnsPerBeat, ColumnsPerBeat);
    }
    return score;
}

Score blues()
{
    // Twelve bars in A: I I I I | IV IV I I | V IV I V, a boogie bass in swung eighths
    // (two thirds and one third of a beat).
    const int degrees[12] = {0, 0, 0, 0, 5, 5, 0, 0, 7, 5, 0, 7};
    Score score(12, 90);
    score.instrument(0, gm::Organ, 85, 64);
    score.instrument(4, gm::FingerBass, 110, 64);
    const int boogie[8] = {0, 4, 7, 9, 10, 9, 7, 4};
    for (int bar = 0; bar < 12; ++bar) {
        const Chord chord{(9 + degrees[bar]) % 12, Dominant7};
        const int at = bar * ColumnsPerBar;
        for (int pitch : voicing(chord, 55))
            score.note(0, pitch, 70, at, ColumnsPerBar);
        const int root = inOctaveFrom(chord.root, 33);
        for (int e = 0; e < 8; ++e) {
            const int beat = at + (e / 2) * ColumnsPerBeat;
            if (e % 2 == 0)
                score.note(4, root + boogie[e], 95, beat, 13);
            else
                score.note(4, root + boogie[e], 75, beat + 13, ColumnsPerBeat - 13, 1);
        }
    }
    return score;
}

// ---- Drums on channel 10 -----------------------------------------------------------------

Score rockDrums()
{
    // Eighth-note hi-hat, bass drum on 1, 3 and the "and" of 3, snare on 2 and 4; a crash
    // opens every four bars and the fourth ends with a snare run and an open hi-hat.
    Score score(12, 120);
    score.instrument(DrumChannel, gm::StandardKit, 110, 64);
    for (int bar = 0; bar < score.bars(); ++bar) {
        const int at = bar * ColumnsPerBar;
        const bool opens = bar % 4 == 0, fill = bar % 4 == 3;
        for (int e = 0; e < 8; ++e) {
            const int x = at + e * Eighth;
            if (e == 0 && opens)
                score.hit(gm::Crash, 105, x);
            else if (e == 7 && fill)
                score.hit(gm::OpenHat, 85, x);
            else
                score.hit(gm::ClosedHat, e % 2 == 0 ? 75 : 60, x);
        }
        for (int e : {0, 4, 5})
            score.hit(gm::BassDrum, e == 5 ? 90 : 105, at + e * Eighth);
        score.hit(gm::Snare, 100, at + 2 * Eighth);
        if (fill)
            for (int s = 0; s < 4; ++s)
                score.hit(gm::Snare, 85 + 5 * s, at + 3 * ColumnsPerBeat + s * Sixteenth);
        else
            score.hit(gm::Snare, 100, at + 6 * Eighth);
    }
    return score;
}

Score bossaDrums()
{
    // The bossa nova clave on the side stick over two bars (1, "and" of 2, 4 | 2, "and" of
    // 3), the bass drum's long-short figure on every half bar, hi-hat in eighths.
    Score score(12, 130);
    score.instrument(DrumChannel, gm::StandardKit, 105, 64);
    const int clave[2][3] = {{0, 3, 6}, {2, 5, -1}};
    for (int bar = 0; bar < score.bars(); ++bar) {
        const int at = bar * ColumnsPerBar;
        for (int e = 0; e < 8; ++e)
            score.hit(gm::ClosedHat, e % 2 == 0 ? 60 : 45, at + e * Eighth);
        for (int e : {0, 3, 4, 7})
            score.hit(gm::BassDrum, e % 4 == 0 ? 90 : 70, at + e * Eighth);
        for (int e : clave[bar % 2])
            if (e >= 0)
                score.hit(gm::SideStick, 90, at + e * Eighth);
    }
    return score;
}

Score shuffleDrums()
{
    // Hi-hat in swung eighths, bass drum on 1 and 3 (and the swung "and" of 2 into 3), snare
    // on 2 and 4 with a ghost note before the next bar; a crash every four bars, an open
    // hi-hat closing each fourth bar.
    Score score(12, 110);
    score.instrument(DrumChannel, gm::StandardKit, 110, 64);
    constexpr int Late = 13; // the swung "and": two thirds into the beat
    for (int bar = 0; bar < score.bars(); ++bar) {
        const int at = bar * ColumnsPerBar;
        for (int beat = 0; beat < 4; ++beat) {
            const int x = at + beat * ColumnsPerBeat;
            if (beat == 0 && bar % 4 == 0)
                score.hit(gm::Crash, 100, x);
            else
                score.hit(gm::ClosedHat, 75, x);
            if (beat == 3 && bar % 4 == 3)
                score.hit(gm::OpenHat, 80, x + Late);
            else
                score.hit(gm::ClosedHat, 55, x + Late);
        }
        score.hit(gm::BassDrum, 105, at);
        score.hit(gm::BassDrum, 80, at + ColumnsPerBeat + Late);
        score.hit(gm::BassDrum, 100, at + 2 * ColumnsPerBeat);
        score.hit(gm::Snare, 100, at + ColumnsPerBeat);
        score.hit(gm::Snare, 100, at + 3 * ColumnsPerBeat);
        score.hit(gm::Snare, 40, at + 3 * ColumnsPerBeat + Late);
    }
    return score;
}

// ---- Arpeggios over several channels ------------------------------------------------------

Score popArpeggios()
{
    // I - vi - IV - V in C, four times: a harp arpeggio in eighths (root, fifth, octave,
    // tenth, twelfth and down again) over strings holding the chord and a bass on the root.
    const std::vector<Chord> chords{{0, Major}, {9, Minor}, {5, Major}, {7, Major}};
    const int pattern[8] = {0, 2, 3, 4, 5, 4, 3, 2};
    Score score(16, 100);
    score.instrument(0, gm::Harp, 110, 80);
    score.instrument(5, gm::Strings, 80, 48);
    score.instrument(4, gm::AcousticBass, 100, 64);
    for (int bar = 0; bar < score.bars(); ++bar) {
        const Chord& chord = chords[std::size_t(bar % 4)];
        const int at = bar * ColumnsPerBar;
        const int root = inOctaveFrom(chord.root, 64);
        for (int e = 0; e < 8; ++e)
            score.note(0, chordTone(chord, root, pattern[e]), e == 0 ? 95 : 80, at + e * Eighth, Eighth);
        for (int pitch : voicing(chord, 52))
            score.note(5, pitch, 55, at, ColumnsPerBar);
        score.note(4, inOctaveFrom(chord.root, 28), 85, at, ColumnsPerBar);
    }
    return score;
}

Score minorArpeggios()
{
    // A minor in triplets, twelve notes a bar up and down the chord: the rising notes on
    // the vibraphone (channel 2), the falling ones on the marimba (channel 4), a cello
    // holding the root.
    const std::vector<Chord> chords{{9, Minor},     {2, Minor}, {4, Dominant7}, {9, Minor}, {5, Major},     {2, Minor},
                                    {4, Dominant7}, {9, Minor}, {5, Major},     {7, Major}, {4, Dominant7}, {9, Minor}};
    const int pattern[12] = {0, 1, 2, 3, 4, 5, 4, 3, 2, 3, 2, 1};
    Score score(int(chords.size()), 80);
    score.instrument(1, gm::Vibraphone, 100, 40);
    score.instrument(3, gm::Marimba, 100, 88);
    score.instrument(4, gm::Cello, 90, 64);
    for (std::size_t bar = 0; bar < chords.size(); ++bar) {
        const Chord& chord = chords[bar];
        const int at = int(bar) * ColumnsPerBar;
        const int root = inOctaveFrom(chord.root, 57);
        int previous = -1;
        for (int t = 0; t < 12; ++t) {
            const int pitch = chordTone(chord, root, pattern[t]);
            const int start = at + (t * ColumnsPerBeat) / 3, end = at + ((t + 1) * ColumnsPerBeat) / 3;
            score.note(pitch > previous ? 1 : 3, pitch, t % 3 == 0 ? 90 : 75, start, end - start, 1);
            previous = pitch;
        }
        score.note(4, inOctaveFrom(chord.root, 36), 80, at, ColumnsPerBar);
    }
    return score;
}

Score canonArpeggios()
{
    // The canon's eight chords in C, twice, in eighths; each note coloured by what it is
    // in the chord: roots on channel 1, thirds on channel 7, fifths on channel 11 (all
    // pianos, spread left to right), the bass on the root.
    const std::vector<Chord> chords{{0, Major}, {7, Major}, {9, Minor}, {4, Minor},
                                    {5, Major}, {0, Major}, {5, Major}, {7, Major}};
    const int pattern[8] = {0, 2, 3, 4, 5, 4, 3, 2};
    const int channelOf[3] = {0, 6, 10}; // root, third, fifth
    Score score(16, 80);
    score.instrument(0, gm::Piano, 100, 40);
    score.instrument(6, gm::Piano, 100, 64);
    score.instrument(10, gm::Piano, 100, 88);
    score.instrument(4, gm::AcousticBass, 95, 64);
    for (int bar = 0; bar < score.bars(); ++bar) {
        const Chord& chord = chords[std::size_t(bar % 8)];
        const int at = bar * ColumnsPerBar;
        const int root = inOctaveFrom(chord.root, 48);
        for (int e = 0; e < 8; ++e)
            score.note(channelOf[pattern[e] % 3], chordTone(chord, root, pattern[e]), e % 2 == 0 ? 90 : 78,
                       at + e * Eighth, Eighth);
        score.note(4, inOctaveFrom(chord.root, 28), 85, at, ColumnsPerBar);
    }
    return score;
}

struct Template {
    const char* file;
    std::function<Score()> make;
};

const std::vector<Template>& allTemplates()
{
    static const std::vector<Template> list{
        {"Escala_Do_mayor.bmp",
         [] {
             return scale(60, {0, 2, 4, 5, 7, 9, 11}, {0, 4, 7, 12}, 100);
         }},
        {"Escala_La_menor.bmp",
         [] {
             return scale(57, {0, 2, 3, 5, 7, 8, 10}, {0, 3, 7, 12}, 90);
         }},
        {"Escala_pentatonica_La_menor.bmp",
         [] {
             return scale(57, {0, 3, 5, 7, 10}, {0, 3, 7, 12}, 100);
         }},
        {"Progresion_I_V_vi_IV.bmp", popProgression},
        {"Progresion_ii_V_I.bmp", twoFiveOne},
        {"Blues_12_compases_La.bmp", blues},
        {"Bateria_rock.bmp", rockDrums},
        {"Bateria_bossa_nova.bmp", bossaDrums},
        {"Bateria_shuffle.bmp", shuffleDrums},
        {"Arpegios_pop_Do.bmp", popArpeggios},
        {"Arpegios_La_menor.bmp", minorArpeggios},
        {"Arpegios_canon_colores.bmp", canonArpeggios},
    };
    return list;
}

} // namespace

} // namespace lumisona::tools

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first().startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "usage: make-templates OUTDIR [NAME...]\n");
        return 2;
    }
    const QDir out(args.first());
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "make-templates: cannot make %s\n", qPrintable(out.path()));
        return 1;
    }
    if (args.size() > 1) {
        QStringList expected = args.mid(1), written;
        for (const lumisona::tools::Template& t : lumisona::tools::allTemplates())
            written << QString::fromLatin1(t.file);
        expected.sort();
        written.sort();
        if (expected != written) {
            std::fprintf(stderr, "make-templates: the build lists %s but the templates are %s\n",
                         qPrintable(expected.join(QLatin1Char(' '))), qPrintable(written.join(QLatin1Char(' '))));
            return 1;
        }
    }
    // Every score is made before any file is written: a mistake in one leaves the folder as it was.
    std::vector<lumisona::tools::Score> scores;
    for (const lumisona::tools::Template& t : lumisona::tools::allTemplates()) {
        try {
            scores.push_back(t.make());
        } catch (const std::logic_error& e) {
            std::fprintf(stderr, "make-templates: %s: %s\n", t.file, e.what());
            return 1;
        }
    }
    for (std::size_t i = 0; i < scores.size(); ++i) {
        const lumisona::core::Result saved =
            scores[i].save(out.filePath(QString::fromLatin1(lumisona::tools::allTemplates()[i].file)));
        if (!saved) {
            std::fprintf(stderr, "make-templates: %s\n", qPrintable(saved.text()));
            return 1;
        }
    }
    return 0;
}
