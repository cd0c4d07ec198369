/*
 * Orders the recent-file list by shifting its slots, and recognises MIDI paths by their extension.
 */
#include "pictures/RecentFiles.h"

namespace lumisona::pictures {

void addRecentFile(RecentFileList& list, const QString& path)
{
    int found = -1;
    for (int i = 0; i < int(list.size()); ++i)
        if (list[std::size_t(i)] == path)
            found = i;
    if (found == 0)
        return;
    // For a path found in slot 2, slots 1 and 0 each move down one. For a new path, the copying
    // starts at slot 3, so the oldest entry is lost.
    for (int j = found > 0 ? found : int(list.size()) - 1; j >= 1; --j)
        list[std::size_t(j)] = list[std::size_t(j - 1)];
    list[0] = path;
}

bool opensAsMidi(const QString& path) { return path.endsWith(QLatin1String(".mid"), Qt::CaseInsensitive); }

} // namespace lumisona::pictures
