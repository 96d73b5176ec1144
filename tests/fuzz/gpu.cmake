# The chunk reader.
zavov_add_fuzzer(chunk_fuzz
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/chunk_fuzz.cpp ${CMAKE_SOURCE_DIR}/gpu/chunk.cpp
    LINK zavov
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/chunk_corpus
    ARGS -timeout=10)

# The texture decoder (header measured first, then decoded), from a few small PNGs.
# NOTE: the same nonnull exemption as the decoder gets in the show (see gpu/CMakeLists.txt).
zavov_add_fuzzer(png_fuzz
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/png_fuzz.cpp ${CMAKE_SOURCE_DIR}/gpu/image.cpp
    SYSTEM_INCLUDES ${STB_INCLUDE_DIR}
    COMPILE_OPTIONS -fno-sanitize=nonnull-attribute
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/png_corpus
    ARGS -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=64)
