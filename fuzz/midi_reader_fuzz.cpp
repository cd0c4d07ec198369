// Feeds arbitrary bytes to the MIDI file reader: it must never crash, hang or read out of
// bounds, and what it leaves must be a score the program can hold.
#include "canvas/ScoreCanvas.h"
#include "events/SpecialEventList.h"
#include "smf/MidiFileReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray file = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Made once: a fresh list and canvas each run would spend most of the time allocating.
    static lumisona::canvas::ScoreCanvas canvas;
    static lumisona::events::SpecialEventList events;
    canvas.setWidth(lumisona::canvas::ScoreCanvas::DefaultWidth);
    canvas.fill(0);
    events.clearAll();
    lumisona::smf::MidiReadHooks hooks;
    constexpr int MaxWidth = 2'000; // small, so that many inputs run; growth is still exercised
    hooks.allowWidth = [](int width) { return width <= MaxWidth; };
    int calls = 0;
    hooks.progress = [&calls](int percent) {
        if (percent < 0 || percent > 100)
            std::abort();
        return ++calls < 100'000;
    };
    const lumisona::smf::MidiReadResult r = lumisona::smf::readMidiFile(file, canvas, events, size % 2 == 1, hooks);
    if (canvas.width() < lumisona::canvas::ScoreCanvas::DefaultWidth || canvas.width() > MaxWidth + 60)
        std::abort();
    if (r.timeDivision < 1 || r.timeDivision > 144 || r.columnDivisor < 1 || r.divisionFactor < 1)
        std::abort();
    for (int i = 0; i < events.count(); ++i)
        if (events.at(i).column < 0 || events.at(i).column > lumisona::events::SpecialEventList::MaxColumn)
            std::abort();
    return 0;
}
