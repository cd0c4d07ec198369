# The application object, the main window and the preferences, added to lumisona_windows.
target_sources(lumisona_windows PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/view/MainWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/PreferencesDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/HelpMenu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/ControlPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LumisonaApp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ApplicationSetup.cpp
)
