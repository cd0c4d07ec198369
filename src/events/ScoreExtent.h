#pragma once

class ScoreCanvas;
class SpecialEventList;

// The last column with content: the last column holding a pixel other than the background
// colour, or `previous` when there is none; a special event further right counts too.
// Playback's automatic stop, the picture save and the MIDI file writer all end there.
int lastUsedColumn(const ScoreCanvas& canvas, const SpecialEventList& events, int previous);
