# The start-up timer behind tests/bench/startup_times.sh: the show's start-up steps, timed one by one.
add_executable(gpu_startup_timer ${CMAKE_CURRENT_LIST_DIR}/gpu_startup_timer.cpp)
target_link_libraries(gpu_startup_timer PRIVATE zavov)
set_target_properties(gpu_startup_timer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
add_dependencies(gpu_startup_timer chunks)

# The reference shader scripts/bench measures each scene's frame cost against.
add_executable(zavov-reference-timer ${CMAKE_CURRENT_LIST_DIR}/reference_timer.cpp)
target_link_libraries(zavov-reference-timer PRIVATE zavov)
set_target_properties(zavov-reference-timer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
