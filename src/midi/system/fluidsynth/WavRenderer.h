#pragma once

#include "midi/system/OfflineRenderer.h"

#include <QSaveFile>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace lumisona::midi {

class FluidSynthSink;

// The offline renderer of the built-in synthesizer: FluidSynth rendering block by block
// into a QSaveFile.
class WavRenderer final : public OfflineRenderer {
public:
    // Shared, because a stream that feeds the sink also runs on this clock. On failure
    // the pointer is empty and `error` holds a text ready to show.
    static std::shared_ptr<WavRenderer> create(const QString& path, const SynthesizerOptions& options,
                                               core::Result& failure);
    ~WavRenderer() override;

    std::shared_ptr<EventSink> sink() const override;
    std::int64_t nowMicros() const override;
    double sampleRate() const override;
    core::Result renderUntil(std::int64_t micros) override;
    void setMixer(Mixer mixer) override { m_mixer = std::move(mixer); }
    core::Result finish() override;

private:
    WavRenderer(const QString& path, std::shared_ptr<FluidSynthSink> sink);
    bool writeHeader(std::uint32_t dataBytes);
    core::Result writeFrames(int frames);
    QString writeErrorText() const;

    std::shared_ptr<FluidSynthSink> m_sink;
    QSaveFile m_file;
    Mixer m_mixer;
    std::uint64_t m_dataBytes = 0;
    bool m_finished = false;
};

} // namespace lumisona::midi
