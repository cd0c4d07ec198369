/*
 * Recolours the canvas points that match a ColourChangeRule, reading and writing the picture's
 * scanlines directly. Each point's colour is decoded into a luminance and a channel with the
 * colour rules and compared with the rule. A matching point is then rebuilt from the new luminance
 * and channel.
 */
#include "draw/ColourChange.h"

#include "canvas/ScoreCanvas.h"
#include "colour/ColourModel.h"
#include "core/ColourValue.h"

#include <algorithm>

namespace lumisona::draw {

int changeColours(canvas::ScoreCanvas& canvas, const ColourChangeRule& rule, const colour::ColourRules& colours,
                  QRect area)
{
    // With nothing to match, every lit point would match, so the rule is refused and nothing
    // changes.
    if (!rule.matchLuminance && !rule.matchChannel)
        return 0;
    const QRect whole(0, 0, canvas.width(), canvas.height());
    area = area.isEmpty() ? whole : area.normalized() & whole;
    // Each point changes on its own, so rows go in memory order; painted music repeats a
    // few colours, so the last colour's verdict is kept.
    QRgb lastSeen = 0;
    bool lastChanges = false;
    QRgb lastResult = 0;
    int changed = 0;
    QImage& picture = canvas.image();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            // The alpha byte is forced on, so the starting lastSeen of 0 never equals a point. The
            // first coloured point therefore always decodes before lastChanges is read.
            const QRgb rgb = line[x] | 0xff000000u;
            if (rgb == 0xff000000u)
                continue; // black: luminance 0, never changed
            if (rgb != lastSeen) {
                lastSeen = rgb;
                const std::uint32_t pixel = core::colourvalue::fromRgb(rgb);
                const colour::NoteColourHls hls = colour::DecodeNoteHls(pixel, colours);
                const int luminance = std::min(int(hls.luminance), 240);
                // Decoded channels start at 0 and the rule's start at 1: a decoded channel 2
                // matches rule.channel 3.
                const int channel = hls.channel + 1;
                const bool toneMatches = channel == rule.channel;
                const bool luminanceMatches = luminance == rule.luminance;
                lastChanges =
                    luminance > 0 && (!rule.matchChannel || toneMatches) && (!rule.matchLuminance || luminanceMatches);
                const int newLuminance = rule.setLuminance ? rule.newLuminance : luminance;
                const int newChannel = rule.setChannel ? rule.newChannel : channel;
                lastResult = core::colourvalue::toRgb(colour::HlsToColour(newLuminance, std::uint8_t(newChannel), 240));
            }
            if (lastChanges) {
                line[x] = lastResult;
                // A matching point counts even when its new colour equals the old one.
                ++changed;
            }
        }
    }
    return changed;
}

} // namespace lumisona::draw
