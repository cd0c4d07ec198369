lumisona_add_bench(bench_app_startup QT_MAIN SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_app_startup.cpp
  LIBS lumisona_windows lumisona_midi_test_system)
