# Windows of the drawing subsystem, added to lumisona_windows.
target_sources(lumisona_windows PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ToolsPalette.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ColourChangeDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StampView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MagnifierWindow.cpp
)
