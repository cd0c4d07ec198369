# Windows and widgets of the MIDI setup, added to lumisona_windows.
target_sources(lumisona_windows PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/view/ChannelBoxes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/InstrumentsDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/MidiDevicesDialog.cpp
)
