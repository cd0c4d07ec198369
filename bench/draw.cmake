lumisona_add_bench(bench_draw QT_MAIN SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_draw.cpp
  LIBS lumisona_draw lumisona_windows lumisona_midi_test_system)
