#pragma once

#include <QString>
#include <QStringList>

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
};

} // namespace lumisona::midi
