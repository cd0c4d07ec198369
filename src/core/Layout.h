#pragma once

namespace lumisona::core {

// The numbers of the score's layout, in one place.
namespace layout {

// Rows: 128 notes (row 0 is note 127) and the settings row below them.
constexpr int NoteRows = 128;
constexpr int SettingsRow = 128;
constexpr int CanvasRows = 129;
// A new canvas is this wide; the main window's scroll box shows one column less.
constexpr int DefaultColumns = 725;
constexpr int VisibleColumns = 724;
// Every column lasts this many ticks of the output streams.
constexpr int TicksPerColumn = 720;

} // namespace layout

} // namespace lumisona::core
