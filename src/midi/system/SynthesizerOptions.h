#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace lumisona::midi {

// How the built-in synthesizer is set up. The defaults are what the program uses.
struct SynthesizerOptions {
    double sampleRate = 44100.0;
    // Reverb and chorus; off gives a dry sound that stops dead with All Sound Off.
    bool effects = true;
    // The synthesizer's output gain (FluidSynth's own default is 0.2, which plays quietly).
    double gain = DefaultGain;
    static constexpr double DefaultGain = 0.6;
    // A SoundFont to load; empty: look in soundFontFolder (see findSoundFont).
    QString soundFont;
    QString soundFontFolder = QStringLiteral("/usr/share/sounds/sf2");
    // FluidSynth audio drivers to try in order; empty: audioDriverCandidates().
    QStringList audioDrivers;
    // Live, the audio output is let go once no stream plays, nothing has been sent and no
    // voice has sounded for this long (0: never), and taken again by the next message.
    std::int64_t idleReleaseMicros = DefaultIdleReleaseMicros;
    static constexpr std::int64_t DefaultIdleReleaseMicros = 5'000'000;
};

} // namespace lumisona::midi
