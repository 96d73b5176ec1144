# The chunk tests read the real chunk files of the build and run the scrambling tool on texts of their own.
add_dependencies(unit_tests chunks)
target_compile_definitions(unit_tests PRIVATE
    ZAVOV_GPU_DIST_DIR="${ZAVOV_DIST}"
    ZAVOV_GPU_SHADER_DIR="${CMAKE_SOURCE_DIR}/shaders"
    ZAVOV_GPU_SCRAMBLE_TOOL="$<TARGET_FILE:zavov-scramble>")
