lumisona_add_bench(bench_playback SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_playback.cpp
  LIBS lumisona_playback lumisona_windows lumisona_midi_test_system)
