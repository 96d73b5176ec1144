# The program tests compile the build's own chunk files.
if(TARGET gl_tests)
    add_dependencies(gl_tests chunks)
    target_compile_definitions(gl_tests PRIVATE ZAVOV_GPU_DIST_DIR="${ZAVOV_DIST}")
endif()
