# The Windows release (scripts/build-windows writes it to build-win/dist): what the programs import, their
# size, and intro_low.exe under Wine, each run on its own Xvfb. Only the release tree runs them: the
# programs are the same whichever tree tests them.
if(NOT ZAVOV_SANITIZE)
    set(ZAVOV_WINDOWS_DIST ${CMAKE_SOURCE_DIR}/build-win/dist CACHE PATH "The Windows release folder to test")
    set(ZAVOV_WINDOWS_PROGRAMS ${ZAVOV_WINDOWS_DIST}/intro_high.exe ${ZAVOV_WINDOWS_DIST}/intro_medium.exe
        ${ZAVOV_WINDOWS_DIST}/intro_low.exe)
    add_test(NAME windows_imports COMMAND ${CMAKE_CURRENT_LIST_DIR}/win_imports.sh ${ZAVOV_WINDOWS_PROGRAMS})
    add_test(NAME windows_program_size
        COMMAND ${CMAKE_SOURCE_DIR}/tests/e2e/app_program_size.sh ${ZAVOV_WINDOWS_PROGRAMS})
    set_tests_properties(windows_imports windows_program_size PROPERTIES LABELS windows TIMEOUT 30)
    # The runs share one Wine prefix in the build tree, one run at a time.
    foreach(scenario draw-escape close music small-display missing-gl-entry)
        add_test(NAME windows_${scenario}
            COMMAND ${CMAKE_CURRENT_LIST_DIR}/win_run.sh ${scenario} ${ZAVOV_WINDOWS_DIST}
                $<TARGET_FILE:app_send_close> ${CMAKE_BINARY_DIR}/wine-prefix)
        set_tests_properties(windows_${scenario} PROPERTIES
            LABELS windows TIMEOUT 600 RESOURCE_LOCK wine_prefix)
    endforeach()
    add_test(NAME windows_window-proc
        COMMAND ${CMAKE_CURRENT_LIST_DIR}/win_run.sh window-proc ${ZAVOV_WINDOWS_DIST}
            $<TARGET_FILE:app_send_close> ${CMAKE_BINARY_DIR}/wine-prefix ${ZAVOV_WINDOWS_DIST}/../win_window_test.exe)
    set_tests_properties(windows_window-proc PROPERTIES LABELS windows TIMEOUT 300 RESOURCE_LOCK wine_prefix)
endif()
