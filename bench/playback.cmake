lumisona_add_bench(bench_playback QT_MAIN SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_playback.cpp
  ${CMAKE_CURRENT_LIST_DIR}/support/SinkMonitor.cpp
  LIBS lumisona_playback lumisona_windows lumisona_midi_test_system lumisona_midi_backends)
