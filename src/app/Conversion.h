#pragma once

#include "canvas/CanvasSize.h"
#include "midi/system/OfflineRenderer.h"

#include <QString>

#include <functional>

namespace lumisona::app {

// `lumisona -o OUT IN`: IN read as opening it in the program would, OUT written by its
// extension, without any window. The user's settings are read, never written. A sound is
// rendered by what `renderers` makes. What the windows would show goes to `tell`;
// `progress` gets 0..100 now and then (may be empty).
// 0 when OUT was written; 1 when IN could not be read or OUT could not be written (no OUT
// is left then).
struct ConversionOptions {
    // A MIDI file is read up to this many columns (what the window asks about before going
    // further); past them its tracks end, and `tell` says so.
    int maxColumns = canvas::canvassize::SoftLimit;
    // The SoundFont a sound is rendered with; empty: the preferences' choice.
    QString soundFont;
};
int convertFile(const QString& input, const QString& output, const QString& settingsPath,
                const midi::OfflineRendererFactory& renderers, const std::function<void(const QString& text)>& tell,
                const std::function<void(int percent)>& progress = {}, const ConversionOptions& options = {});

} // namespace lumisona::app
