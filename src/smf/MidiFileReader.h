#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace lumisona::canvas {
class ScoreCanvas;
} // namespace lumisona::canvas

namespace lumisona::events {
class SpecialEventList;
} // namespace lumisona::events

namespace lumisona::smf {

// What reading a MIDI file does besides drawing on the canvas and storing special events;
// every hook is optional.
struct MidiReadHooks {
    // The canvas is to grow to this width (60 columns past an event beyond its end); false
    // refuses, and the track ends there. Without the hook any width is allowed.
    std::function<bool(int width)> allowWidth;
    // The width the canvas may be given without asking: a file that needs more columns than
    // the canvas has gets them at once, up to this, before reading (0: it grows as reading
    // goes).
    int widthWithoutAsking = 0;
    // A program change near the start: sent to the channel's device and chosen as its
    // instrument.
    std::function<void(int channel, int program)> programChange;
    // A pan controller at column 0: the channel's pan slider.
    std::function<void(int channel, int value)> pan;
    std::function<void()> beep;
    // A message box the reading shows (it goes on afterwards unless told otherwise).
    std::function<void(const QString& title, const QString& text)> message;
    // Now and then, the share of the file read (0..100); false cancels.
    std::function<bool(int percent)> progress;
};

// The texts of the file, for the information window.
struct MidiFileTexts {
    QString copyright;
    QStringList trackNames;  // "n: name", n the tracks still to be read after it
    QStringList instruments; // instrument name events, line by line
    QStringList notes;       // text events, line by line
};

struct MidiReadResult {
    std::uint32_t timeDivision = 120; // D, the file's division reduced to at most 144
    int tempoPosition = 5000;         // for the tempo slider: nearest(B / D) x l
    int divisionFactor = 1;           // k
    int columnDivisor = 1;            // l
    bool cancelled = false;
    bool headerFound = false; // false: not a MIDI file at all
    // The file was cut short or damaged: what was read stays, and this says what happened
    // (already told through the message hook).
    core::Result outcome;
    MidiFileTexts texts;
};

// Reads a Standard MIDI File of format 0, 1 or 2 into the canvas (which the caller has
// cleared): every note a horizontal run in the row of its note number, in the colour of
// its channel and velocity; the other channel events and the media events as special
// events; the first tempo as the playback speed, later ones stretching the columns that
// follow. Every length is checked against what is left of the file.
//
// The canvas grows as the notes need it, in large steps while reading (so that a long
// file is not copied over and over) and to its final width at the end; columns a file
// cannot have (past a million) end the track with a beep, as a canvas that cannot grow.
//
// `ignoreUpperChannels`: note-ons of channels 11..16 are not drawn.
// Whether the bytes are a MIDI file at all, before anything is read into a score: a header
// "MThd" (anywhere: a file behind a prefix is found) followed by at least one track "MTrk",
// unless the header declares no track (a whole, empty file).
core::Result checkMidiFile(const QByteArray& file);

MidiReadResult readMidiFile(const QByteArray& file, canvas::ScoreCanvas& canvas, events::SpecialEventList& events,
                            bool ignoreUpperChannels, const MidiReadHooks& hooks = {});

} // namespace lumisona::smf
