#pragma once

#include "colour/ColourModel.h"
#include "core/Result.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

namespace lumisona::canvas {
class ScoreCanvas;
} // namespace lumisona::canvas

namespace lumisona::events {
class SpecialEventList;
} // namespace lumisona::events

namespace lumisona::smf {

// What a MIDI file is written from, besides the canvas and the special events.
struct MidiFileSettings {
    std::uint32_t timeDivision = 120;   // D, ticks per quarter note (1..255)
    std::uint32_t tempoPosition = 5000; // P, the tempo slider: the file's tempo is P x D
    std::array<int, 16> instruments{};  // program per channel; outside 0..127 is written as 0
    colour::ColourRules colourRules;    // the score's: how its colours read as notes
};

// The score as a Standard MIDI File of format 0 with one track, built in memory:
// the media file names as private meta events (FF 71), the tempo, sixteen program
// changes, then column by column the note ends (note-on, velocity 0) and starts wherever
// a row's colour changes, and the special events of each column (media events as FF 70).
// One column is 720 / D ticks: an event in column c is at tick 720 c / D rounded to the
// nearest (halves up). Columns 0 to L + 10 are written, L being the last used column.
//
// `beep` is called once for each note start whose velocity had to be brought down to
// 127; `progress` now and then with 0..100.
QByteArray buildMidiFile(const canvas::ScoreCanvas& canvas, const events::SpecialEventList& events,
                         const MidiFileSettings& settings, const std::function<void()>& beep = {},
                         const std::function<void(int percent)>& progress = {});

// Writes the bytes under `path` all at once: a failure leaves any earlier file of that name
// as it was and no other file behind, and says why.
core::Result saveMidiFile(const QString& path, const QByteArray& bytes);

} // namespace lumisona::smf
