# Windows and widgets of the MIDI setup, added to lumisona_windows.
target_sources(lumisona_windows PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/InstrumentNames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MidiPorts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyPicture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChannelBoxes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TSelInst.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TMididevices.cpp
)
