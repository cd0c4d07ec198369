target_sources(lumisona_windows PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CanvasView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ColourPanel.cpp
)
