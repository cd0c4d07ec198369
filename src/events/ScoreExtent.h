#pragma once

namespace lumisona::canvas {
class ScoreCanvas;
} // namespace lumisona::canvas

namespace lumisona::events {

class SpecialEventList;

// The last column with content: the last column holding a note row's pixel other than the
// background colour, or `previous` when there is none; a special event further right counts
// too.
// Playback's automatic stop, the picture save and the MIDI file writer all end there.
int lastUsedColumn(const canvas::ScoreCanvas& canvas, const SpecialEventList& events, int previous);

} // namespace lumisona::events
