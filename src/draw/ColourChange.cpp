#include "draw/ColourChange.h"

#include "canvas/ScoreCanvas.h"
#include "colour/ColourModel.h"

#include <algorithm>

int changeColours(ScoreCanvas& canvas, const ColourChangeRule& rule, QRect area)
{
    if (!rule.matchLuminance && !rule.matchChannel)
        return 0;
    const QRect whole(0, 0, canvas.width(), canvas.height());
    area = area.isEmpty() ? whole : area.normalized() & whole;
    int changed = 0;
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const std::uint32_t pixel = canvas.GetPixel(x, y);
            const colour::NoteColourHls hls = colour::DecodeNoteHls(pixel);
            int luminance = hls.luminance;
            if (luminance == 0)
                continue;
            luminance = std::min(luminance, 240);
            const int channel = hls.channel + 1;
            const bool toneMatches = channel == rule.channel;
            const bool luminanceMatches = luminance == rule.luminance;
            if ((rule.matchChannel && !toneMatches) || (rule.matchLuminance && !luminanceMatches))
                continue;
            const int newLuminance = rule.setLuminance ? rule.newLuminance : luminance;
            const int newChannel = rule.setChannel ? rule.newChannel : channel;
            canvas.SetPixel(x, y, colour::HlsToColour(newLuminance, std::uint8_t(newChannel), 240));
            ++changed;
        }
    }
    return changed;
}
