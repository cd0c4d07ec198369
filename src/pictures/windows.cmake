# Windows of the picture files, added to lumisona_windows.
target_sources(lumisona_windows PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/view/TemplateBrowser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/PrintCommands.cpp
)
