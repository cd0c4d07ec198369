# Windows of the drawing subsystem, added to lumisona_windows.
target_sources(lumisona_windows PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/view/ToolsPalette.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/ColourChangeDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/StampView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/StampCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/CanvasPainting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/MagnifierWindow.cpp
)
