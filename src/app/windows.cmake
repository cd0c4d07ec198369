# The application object, the main window and the preferences, added to lumisona_windows.
target_sources(lumisona_windows PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/view/MainWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/PreferencesDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/HelpMenu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view/ControlPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LumisonaApp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PalettePlacement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileQuestions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecentFilesMenu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MidiFileCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PictureFileCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WavExportCommand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ApplicationSetup.cpp
)
target_link_libraries(lumisona_windows PUBLIC lumisona_cli)
# The program's icon, for its windows (docks and task bars show it).
qt_add_resources(lumisona_windows "lumisona_icons" PREFIX "/icons" BASE "${PROJECT_SOURCE_DIR}/resources/icons"
  FILES
    "${PROJECT_SOURCE_DIR}/resources/icons/lumisona-16.png"
    "${PROJECT_SOURCE_DIR}/resources/icons/lumisona-32.png"
    "${PROJECT_SOURCE_DIR}/resources/icons/lumisona-48.png"
    "${PROJECT_SOURCE_DIR}/resources/icons/lumisona-64.png"
    "${PROJECT_SOURCE_DIR}/resources/icons/lumisona-128.png"
    "${PROJECT_SOURCE_DIR}/resources/icons/lumisona-256.png")
