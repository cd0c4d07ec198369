# Windows of playback, added to lumisona_windows.
target_sources(lumisona_windows PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/view/PresentationWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/MediaPlayback.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/TransportPanel.cpp
)
