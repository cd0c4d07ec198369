#pragma once

namespace lumisona::core {

// A key struck again where its previous note ended would touch that note on the canvas, and
// the two would be saved and played as one. One silent column keeps them apart: the previous
// note [previousStart, previousEnd) ends a column before the new one starts where it is long
// enough, otherwise it keeps one column and the new note starts a column after the gap. Each
// keeps at least one column, and no note starts more than a column after it was struck: a
// key struck faster than that (on every column) has its notes touch rather than drift later
// and later. The recorder and the MIDI reader both follow this rule.
struct RestruckNote {
    int previousEnd; // the previous note's new end (exclusive)
    int nextStart;   // where the new note starts
};

constexpr RestruckNote separateRestruckNote(int previousStart, int previousEnd, int nextStart)
{
    if (nextStart > previousEnd)
        return {previousEnd, nextStart}; // a silent column between them already
    if (nextStart - 1 >= previousStart + 1)
        return {nextStart - 1, nextStart};
    if (previousStart + 2 <= nextStart + 1)
        return {previousStart + 1, previousStart + 2};
    return {previousEnd, nextStart > previousEnd ? nextStart : previousEnd};
}

} // namespace lumisona::core
