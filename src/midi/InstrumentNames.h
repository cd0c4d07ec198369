#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace lumisona::midi {

// Names of the General MIDI programs and drum kits as the instrument lists show them, the
// programs each channel starts with, and the list files that can replace the names.
namespace instruments {

// "1 Grand Piano" .. "128 Gunshot": item index = program number.
const QStringList& programNames();
// Channel 10's list: "1 Standart Kit 1", "2 Standart KIt 2", "3" .. "127".
const QStringList& drumKitNames();
// Programs by channel 1..16 when nothing else was chosen.
constexpr std::array<std::uint8_t, 16> Defaults{1, 11, 16, 25, 35, 48, 56, 66, 72, 0, 71, 104, 112, 58, 21, 123};

inline constexpr const char* ProgramListFile = "instlst.txt";
inline constexpr const char* DrumListFile = "drmlst.txt";

// Reads a list file: one entry per line, line k names program k; either line ending.
// Returns false when the file cannot be read.
bool readListFile(const QString& path, QStringList& entries);

// The folder the program's own files are in: beside the executable, or the shared data
// folder of an installed program.
QString programDirectory();

} // namespace instruments

} // namespace lumisona::midi
