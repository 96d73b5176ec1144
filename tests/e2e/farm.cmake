# scripts/capture-farm through GNU parallel on this machine, against one whole zavov-capture run.
add_test(NAME capture_farm
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/capture_farm.sh ${ZAVOV_DIST} ${CMAKE_SOURCE_DIR}/scripts/capture-farm)
set_tests_properties(capture_farm PROPERTIES LABELS e2e TIMEOUT 900 RESOURCE_LOCK display)
