# Windows of playback, added to lumisona_windows.
target_sources(lumisona_windows PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PresentationWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MediaPlayback.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TransportPanel.cpp
)
