#pragma once

#include "core/Result.h"
#include "midi/system/EventSink.h"
#include "midi/system/SynthesizerOptions.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace lumisona::midi {

// The built-in synthesizer without an audio device: it renders into a 16-bit stereo WAV
// file as fast as the caller advances its clock. Events go to sink() with due times on
// this renderer's clock (the time rendered so far), directly or through a stream driven
// by that clock; each sounds at the 64-frame block nearest its time.
//
// The file appears under its name only when finish() succeeds; a renderer destroyed
// before that leaves any earlier file of that name untouched.
//
// Threading: one thread drives the renderer; the sink may be fed from others.
class OfflineRenderer : public StreamClock {
public:
    ~OfflineRenderer() override = default;

    virtual std::shared_ptr<EventSink> sink() const = 0;
    virtual double sampleRate() const = 0;

    // Renders up to `micros`; a time already rendered does nothing.
    virtual core::Result renderUntil(std::int64_t micros) = 0;
    // Adds further sound to every block the synthesizer renders, before it is written:
    // `frames` frames from frame `firstFrame` on, into both buffers.
    using Mixer = std::function<void(std::int64_t firstFrame, int frames, float* left, float* right)>;
    virtual void setMixer(Mixer mixer) = 0;
    virtual core::Result finish() = 0;
};

// Makes a renderer writing to `path`; on failure an empty pointer, and `failure` says why.
// Shared, because a stream that feeds the sink also runs on its clock.
using OfflineRendererFactory = std::function<std::shared_ptr<OfflineRenderer>(
    const QString& path, const SynthesizerOptions& options, core::Result& failure)>;

} // namespace lumisona::midi
