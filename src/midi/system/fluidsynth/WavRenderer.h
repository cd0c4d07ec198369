#pragma once

#include "midi/system/EventSink.h"
#include "midi/system/fluidsynth/FluidSynthOptions.h"

#include <QSaveFile>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class FluidSynthSink;

// The built-in synthesizer without an audio device: it renders into a 16-bit stereo WAV
// file as fast as the caller advances its clock. Events go to sink() with due times on
// this renderer's clock (the time rendered so far), directly or through a stream driven
// by that clock; each sounds at the 64-frame block nearest its time.
//
// The file appears under its name only when finish() succeeds; a renderer destroyed
// before that leaves any earlier file of that name untouched.
//
// Threading: one thread drives the renderer; the sink may be fed from others.
class WavRenderer final : public StreamClock {
public:
    // Shared, because a stream that feeds the sink also runs on this clock. On failure
    // the pointer is empty and `error` holds a text ready to show.
    static std::shared_ptr<WavRenderer> create(const QString& path, const FluidSynthOptions& options, QString& error);
    ~WavRenderer() override;

    std::shared_ptr<EventSink> sink() const;
    std::int64_t nowMicros() const override;
    double sampleRate() const;

    // Renders up to `micros`; a time already rendered does nothing.
    bool renderUntil(std::int64_t micros, QString& error);
    // Adds further sound to every block the synthesizer renders, before it is written:
    // `frames` frames from frame `firstFrame` on, into both buffers.
    using Mixer = std::function<void(std::int64_t firstFrame, int frames, float* left, float* right)>;
    void setMixer(Mixer mixer) { m_mixer = std::move(mixer); }
    bool finish(QString& error);

private:
    WavRenderer(const QString& path, std::shared_ptr<FluidSynthSink> sink);
    bool writeHeader(std::uint32_t dataBytes);
    bool writeFrames(int frames, QString& error);
    QString writeErrorText() const;

    std::shared_ptr<FluidSynthSink> m_sink;
    QSaveFile m_file;
    Mixer m_mixer;
    std::uint64_t m_dataBytes = 0;
    bool m_finished = false;
};
