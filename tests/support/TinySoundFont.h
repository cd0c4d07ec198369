#pragma once

#include <QString>

namespace lumisona::support {

// Writes a small but complete SoundFont 2 file: one preset (bank 0, program 0) named
// `presetName`, whose one instrument plays a looped 441 Hz sine wave over every key. A
// SoundFont that is not the machine's, for tests that switch from one to another.
bool writeTinySoundFont(const QString& path, const QString& presetName);

} // namespace lumisona::support
