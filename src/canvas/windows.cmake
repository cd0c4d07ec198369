target_sources(lumisona_windows PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/view/CanvasView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/CanvasScrollBox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/KeyColumn.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/BarRuler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/DottedOutline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/ColourPanel.cpp
)
