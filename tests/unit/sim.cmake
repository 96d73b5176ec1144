# The golden hashes depend on the frame steps these files compute: no fused multiply-adds there either.
set_source_files_properties(
    ${CMAKE_CURRENT_SOURCE_DIR}/unit/sim_reference_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/bench/sim_bench.cpp
    PROPERTIES COMPILE_OPTIONS "-ffp-contract=off")
