target_sources(lumisona_windows PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/view/MarkerStripView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/InsertEventDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/EventListWindow.cpp
)
