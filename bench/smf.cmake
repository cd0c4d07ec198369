lumisona_add_bench(bench_smf SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_smf.cpp LIBS lumisona_smf)
# The conversion of a large file is timed as the whole program, against midicsv.
add_dependencies(bench_smf lumisona)
target_compile_definitions(bench_smf PRIVATE LUMISONA_PROGRAM="$<TARGET_FILE:lumisona>")
