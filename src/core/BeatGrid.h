#pragma once

#include "core/Layout.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace lumisona::core {

// Bars and beats over the columns. A beat is a quarter note as the MIDI writer writes the
// score: a column is 720/D ticks of a file with D ticks to the quarter, so a beat is D²/720
// columns (20 at the default division of 120). Beat 0 starts at column 0.
struct BeatGrid {
    double columnsPerBeat = 20.0;
    int beatsPerBar = 4;

    static BeatGrid forDivision(std::uint32_t ticksPerQuarter, int beatsPerBar)
    {
        const double d = ticksPerQuarter == 0 ? 120.0 : double(ticksPerQuarter);
        return {std::max(1.0, d * d / double(layout::TicksPerColumn)), std::max(1, beatsPerBar)};
    }

    // The column where a beat (or a part of one: `parts` to the beat) starts.
    int columnOf(long beat, int parts = 1) const
    {
        return int(std::lround(double(beat) * columnsPerBeat / double(std::max(1, parts))));
    }
    // The beat (or part) that holds `column`.
    long beatAt(int column, int parts = 1) const
    {
        const double size = columnsPerBeat / double(std::max(1, parts));
        long beat = long(std::floor(double(column) / size));
        while (beat > 0 && columnOf(beat, parts) > column)
            --beat;
        while (columnOf(beat + 1, parts) <= column)
            ++beat;
        return beat;
    }
    // The nearest boundary of a beat or of one of its `parts`.
    int snap(int column, int parts = 1) const
    {
        const long beat = beatAt(column, parts);
        const int before = columnOf(beat, parts), after = columnOf(beat + 1, parts);
        return column - before <= after - column ? before : after;
    }
    bool startsBar(long beat) const { return beat % beatsPerBar == 0; }

    // "bar:beat:column", counted from 1 (bar and beat) and 0 (the column within the beat).
    QString placeText(int column) const
    {
        const long beat = beatAt(column);
        return QStringLiteral("%1:%2:%3")
            .arg(beat / beatsPerBar + 1)
            .arg(beat % beatsPerBar + 1)
            .arg(column - columnOf(beat));
    }
};

} // namespace lumisona::core
