# The no-allocation check runs in its own executable: it replaces the process's allocation functions.
# The sanitizers bring their own allocator, so the check runs in the plain tree only.
if(NOT ZAVOV_SANITIZE)
    add_executable(render_alloc_tests ${CMAKE_CURRENT_LIST_DIR}/render_alloc.cpp)
    target_link_libraries(render_alloc_tests PRIVATE zavov GTest::gtest GTest::gtest_main)
    gtest_discover_tests(render_alloc_tests PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60)
endif()
