# The plain physics reference (tests/unit/sim_reference.h) must round like sim/sim.cpp: no fused multiply-adds
# in the files that compile it.
set_source_files_properties(
    ${CMAKE_CURRENT_SOURCE_DIR}/unit/sim_reference_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/bench/sim_bench.cpp
    PROPERTIES COMPILE_OPTIONS "-ffp-contract=off")
