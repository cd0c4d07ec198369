lumisona_add_bench(bench_smf SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_smf.cpp LIBS lumisona_smf)
