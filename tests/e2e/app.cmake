# End-to-end runs of the real intro_low, each on its own Xvfb, and the helpers they need.
find_package(X11 REQUIRED)

# Sends a window-manager close to the show window.
add_executable(app_send_close ${CMAKE_CURRENT_LIST_DIR}/app_send_close.c)
target_link_libraries(app_send_close PRIVATE X11::X11)

# Preloaded into the program: records its message boxes and windows, and can hide one GL entry point or
# the deeper pixel formats.
# NOTE: built without sanitizers, so it can be preloaded into a sanitized program as well as a plain one.
add_library(app_e2e_shim SHARED ${CMAKE_CURRENT_LIST_DIR}/app_shim.c)
target_link_libraries(app_e2e_shim PRIVATE PkgConfig::SDL2 ${CMAKE_DL_LIBS})
target_compile_options(app_e2e_shim PRIVATE -fno-sanitize=all)
target_link_options(app_e2e_shim PRIVATE -fno-sanitize=all)

foreach(scenario draw-escape close sigterm no-32-bit-depth small-display 16-bit-display no-audio missing-gl-entry no-display)
    add_test(NAME app_e2e_${scenario}
        COMMAND ${CMAKE_CURRENT_LIST_DIR}/app_run.sh ${scenario}
            $<TARGET_FILE:intro_low> $<TARGET_FILE:app_send_close> $<TARGET_FILE:app_e2e_shim>)
    set_tests_properties(app_e2e_${scenario} PROPERTIES
        LABELS e2e TIMEOUT 600 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endforeach()
# The whole show, 205 s of drawing without a break: it keeps both cores busy the whole time.
add_test(NAME app_e2e_full-show
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/app_run.sh full-show
        $<TARGET_FILE:intro_low> $<TARGET_FILE:app_send_close> $<TARGET_FILE:app_e2e_shim>)
set_tests_properties(app_e2e_full-show PROPERTIES
    LABELS "e2e;long" TIMEOUT 900 PROCESSORS 2 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")

add_test(NAME app_program_size
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/app_program_size.sh
        $<TARGET_FILE:intro_high> $<TARGET_FILE:intro_medium> $<TARGET_FILE:intro_low>)
set_tests_properties(app_program_size PROPERTIES LABELS e2e TIMEOUT 30)

# The fault matrix: one test a case, the cases listed by the script itself.
execute_process(COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/fault_matrix.sh --list
    OUTPUT_VARIABLE fault_cases OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/fault_matrix.sh)
string(REPLACE "\n" ";" fault_cases "${fault_cases}")
foreach(fault_case ${fault_cases})
    add_test(NAME fault_${fault_case}
        COMMAND ${CMAKE_CURRENT_LIST_DIR}/fault_matrix.sh ${fault_case}
            $<TARGET_FILE:intro_low> $<TARGET_FILE:app_e2e_shim>)
    set_tests_properties(fault_${fault_case} PROPERTIES
        LABELS e2e TIMEOUT 600 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endforeach()
