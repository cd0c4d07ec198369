# Windows of the MIDI files, added to lumisona_windows.
target_sources(lumisona_windows PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/view/MidiInfoWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/MidiSaveProgress.cpp
)
