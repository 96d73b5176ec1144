# zavov-view end to end, each scenario on its own Xvfb.
foreach(scenario window seek pause edit)
    add_test(NAME view_e2e_${scenario}
        COMMAND ${CMAKE_CURRENT_LIST_DIR}/view_run.sh ${scenario} $<TARGET_FILE:zavov-view>
            ${CMAKE_SOURCE_DIR}/shaders)
    set_tests_properties(view_e2e_${scenario} PROPERTIES
        LABELS e2e TIMEOUT 900 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endforeach()
