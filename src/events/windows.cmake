target_sources(lumisona_windows PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/MarkerStripView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InsertEventDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EventListWindow.cpp
)
