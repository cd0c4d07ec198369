lumisona_add_bench(bench_pictures QT_MAIN SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_pictures.cpp LIBS lumisona_pictures Qt6::Gui)
