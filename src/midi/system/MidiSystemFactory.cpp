/*
 * Binds the program's MIDI entry points to concrete implementations: live play runs on the
 * platform system, and file rendering on the WAV renderer.
 */
#include "midi/system/MidiSystemFactory.h"

#include "midi/system/fluidsynth/LiveSynthesizer.h"
#include "midi/system/fluidsynth/WavRenderer.h"
#include "midi/system/platform/PlatformMidiSystem.h"

namespace lumisona::midi {

std::unique_ptr<MidiSystem> createMidiSystem() { return std::make_unique<PlatformMidiSystem>(); }

std::shared_ptr<OfflineRenderer> createOfflineRenderer(const QString& path, const SynthesizerOptions& options,
                                                       core::Result& failure)
{
    return WavRenderer::create(path, options, failure);
}

// True while the built-in synthesizer's count of outputs still being let go is above zero.
bool audioOutputsStillClosing() { return LiveSynthesizer::outputsBeingLetGo() > 0; }

} // namespace lumisona::midi
