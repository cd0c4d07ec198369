lumisona_add_bench(bench_midi_dispatch SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_midi_dispatch.cpp
  LIBS lumisona_midi lumisona_midi_test_system)
