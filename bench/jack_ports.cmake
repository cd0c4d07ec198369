lumisona_add_bench(bench_jack_ports QT_MAIN SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_jack_ports.cpp
  LIBS lumisona_midi_backends PkgConfig::JACK)
