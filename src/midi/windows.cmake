# Windows and widgets of the MIDI setup, added to lumisona_windows.
target_sources(lumisona_windows PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ChannelBoxes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InstrumentsDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MidiDevicesDialog.cpp
)
