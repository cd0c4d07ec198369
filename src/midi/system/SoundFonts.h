#pragma once

#include <QString>
#include <QStringList>

namespace lumisona::midi {

// The SoundFonts a user may choose for the built-in synthesizer.

// Where Debian and users keep them: /usr/share/sounds/sf2, /usr/share/soundfonts and
// ~/.local/share/soundfonts (under the given home folder).
QStringList soundFontFolders(const QString& home);
QStringList soundFontFolders();

// Every .sf2 and .sf3 file in those folders (not below them), by folder and then by name.
// A file met twice under other names (default-GM.sf2 is a link to the distribution's GM
// SoundFont) is listed once, under its own name rather than a link's.
QStringList installedSoundFonts(const QStringList& folders = soundFontFolders());

// The SoundFont the synthesizer loads when none is chosen, from `folder`: default-GM.sf2
// when it is a readable file, otherwise the first .sf2 or .sf3 file by name; empty when
// none.
QString findSoundFont(const QString& folder);

// Empty when `path` is a readable SoundFont file (a RIFF file of the "sfbk" form, as .sf2
// and .sf3 are), else what is wrong with it, in the user's words.
QString soundFontProblem(const QString& path);

} // namespace lumisona::midi
