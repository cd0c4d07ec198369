# Windows of the application shell, added to lumisona_windows (see src/CMakeLists.txt).
target_sources(lumisona_windows PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/QtMessagePresenter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UpDown.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TForm1.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TForm6.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LumisonaApp.cpp
)
