# The tools against the live frame path. (The whole show played by intro_low is app_e2e_full-show.)
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/../gl/gl_support.cpp)
    add_executable(render_tool_tests ${CMAKE_CURRENT_LIST_DIR}/render_tools_test.cpp
                                     ${CMAKE_CURRENT_LIST_DIR}/../gl/gl_support.cpp)
    target_link_libraries(render_tool_tests PRIVATE zavov GTest::gtest GTest::gtest_main)
    target_compile_definitions(render_tool_tests PRIVATE ZAVOV_DIST_DIR="${ZAVOV_DIST}")
    add_dependencies(render_tool_tests zavov-probe zavov-capture chunks content)
    set_target_properties(render_tool_tests PROPERTIES CROSSCOMPILING_EMULATOR ${ZAVOV_WITH_DISPLAY})
    gtest_discover_tests(render_tool_tests PROPERTIES LABELS e2e DISCOVERY_TIMEOUT 120 RESOURCE_LOCK display)
endif()

