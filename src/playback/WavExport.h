#pragma once

#include "core/ScoreTiming.h"
#include "midi/system/OfflineRenderer.h"
#include "midi/system/SynthesizerOptions.h"
#include "playback/ColumnRenderer.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace lumisona::canvas {
class ScoreCanvas;
} // namespace lumisona::canvas

namespace lumisona::events {
class SpecialEventList;
} // namespace lumisona::events

namespace lumisona::midi {
class ChannelSetup;
class MidiPortBank;
} // namespace lumisona::midi

namespace lumisona::playback {

class Player;

// What an export plays: the routing, polyphony, tempo and channel setup that Play uses,
// taken from the running program (fromProgram) or set by a caller without windows.
struct WavExportSettings {
    ChannelRoutes routes;                  // device -1: the channel is not heard
    std::array<int, 16> programs{};        // program per channel, -1: none
    std::array<int, 16> programChannels{}; // MIDI channel its program change goes to
    std::array<int, 16> pans{};
    std::array<int, 16> volumes{};
    int polyphonyLimit = 32;
    std::uint32_t background = 0; // colour value: the rows start from it
    core::ScoreTiming timing;
    colour::ColourRules colourRules; // the score's
    midi::SynthesizerOptions synth;

    static WavExportSettings fromProgram(const midi::ChannelSetup& channels, const midi::MidiPortBank& ports,
                                         const Player& player, std::uint32_t background);
};

struct WavExportResult {
    core::Result outcome;      // a failure says why
    bool cancelled = false;    // by `progress`: no file, and nothing to tell
    QStringList skippedSounds; // sound files that could not be mixed in
    std::int64_t frames = 0;   // written

    bool written() const { return outcome.ok() && !cancelled; }
};

// Renders the canvas from its first column to two columns past the last used one, and
// then the sounds' release, into a 16-bit stereo WAV file through an offline renderer of
// the built-in synthesizer (made by `renderers`), as fast as it can: the events Play would send, at the times
// Play would send them, with the sound files of audio events mixed in at their columns.
// `progress` gets 0..1000 now and then; returning false cancels. A cancelled or failed
// export leaves no file (and an earlier file of that name as it was).
WavExportResult exportWav(const QString& path, const canvas::ScoreCanvas& canvas,
                          const events::SpecialEventList& events, const WavExportSettings& settings,
                          const midi::OfflineRendererFactory& renderers,
                          const std::function<bool(int permille)>& progress = {});

} // namespace lumisona::playback
