lumisona_add_bench(bench_synth_idle QT_MAIN SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_synth_idle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/support/SinkMonitor.cpp
  LIBS lumisona_midi_backends)
target_compile_definitions(bench_synth_idle PRIVATE LUMISONA_PROGRAM="$<TARGET_FILE:lumisona>")
add_dependencies(bench_synth_idle lumisona)
