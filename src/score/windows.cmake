# Controls of the score in the main window, added to lumisona_windows.
target_sources(lumisona_windows PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/view/SizeControls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/BackgroundMenu.cpp
)
