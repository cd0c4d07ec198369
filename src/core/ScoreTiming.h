#pragma once

#include "core/Layout.h"

#include <cstdint>

namespace lumisona::core {

// How fast the score plays: a column is 720 stream ticks, a quarter note `timeDivision`
// ticks of `tempo` microseconds. The score owns it; playback reads it.
struct ScoreTiming {
    static constexpr std::uint32_t DefaultTempo = 5000;
    static constexpr std::uint32_t DefaultTimeDivision = 120;

    std::uint32_t tempo = DefaultTempo;               // microseconds per quarter note: the tempo slider, 2000..50000
    std::uint32_t timeDivision = DefaultTimeDivision; // ticks per quarter note

    // How long a column lasts (a division of 0 counts as the default).
    double columnMicros() const
    {
        const std::uint32_t division = timeDivision == 0 ? DefaultTimeDivision : timeDivision;
        return double(layout::TicksPerColumn) * double(tempo) / double(division);
    }
    bool operator==(const ScoreTiming&) const = default;
};

} // namespace lumisona::core
