lumisona_add_bench(bench_synth_startup SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_synth_startup.cpp
  LIBS lumisona_midi_backends PkgConfig::FLUIDSYNTH)
