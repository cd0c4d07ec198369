#pragma once

#include <QString>

#include <array>

namespace lumisona::pictures {

// The four most recently used files of the file menu, most recent first; pictures and MIDI
// files share them. An empty entry is an unused slot.
using RecentFileList = std::array<QString, 4>;

// Puts a path at the top: a path already listed moves up (compared exactly), a new one
// pushes the oldest out.
void addRecentFile(RecentFileList& list, const QString& path);

// A recent file is opened as MIDI when its extension is exactly ".mid" or ".MID".
bool opensAsMidi(const QString& path);

} // namespace lumisona::pictures
