# The chunk reader under libFuzzer with ASan and UBSan; ctest runs it briefly from a copy of the seed corpus.
if(ZAVOV_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_executable(chunk_fuzz ${CMAKE_CURRENT_LIST_DIR}/chunk_fuzz.cpp ${CMAKE_SOURCE_DIR}/gpu/chunk.cpp)
    target_compile_options(chunk_fuzz PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
    target_link_options(chunk_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(chunk_fuzz PRIVATE zavov)
    add_test(NAME chunk_fuzz
        COMMAND bash -c "rm -rf \"$1\" && cp -r \"$2\" \"$1\" && \"$3\" -max_total_time=15 -timeout=10 \"$1\""
                _ ${CMAKE_CURRENT_BINARY_DIR}/chunk_fuzz_corpus ${CMAKE_CURRENT_LIST_DIR}/chunk_corpus
                $<TARGET_FILE:chunk_fuzz>)
    set_tests_properties(chunk_fuzz PROPERTIES LABELS fuzz TIMEOUT 120)
endif()

# The texture decoder (header measured first, then decoded) under libFuzzer, from a few small PNGs.
if(ZAVOV_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_executable(png_fuzz ${CMAKE_CURRENT_LIST_DIR}/png_fuzz.cpp ${CMAKE_SOURCE_DIR}/gpu/image.cpp)
    target_include_directories(png_fuzz PRIVATE ${CMAKE_SOURCE_DIR})
    target_include_directories(png_fuzz SYSTEM PRIVATE ${STB_INCLUDE_DIR})
    # NOTE: the same nonnull exemption as the decoder gets in the show (see gpu/CMakeLists.txt).
    target_compile_options(png_fuzz PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
                                            -fno-sanitize=nonnull-attribute)
    target_link_options(png_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
    add_test(NAME png_fuzz
        COMMAND bash -c "rm -rf \"$1\" && cp -r \"$2\" \"$1\" && \"$3\" -max_total_time=15 -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=64 \"$1\""
                _ ${CMAKE_CURRENT_BINARY_DIR}/png_fuzz_corpus ${CMAKE_CURRENT_LIST_DIR}/png_corpus
                $<TARGET_FILE:png_fuzz>)
    set_tests_properties(png_fuzz PROPERTIES LABELS fuzz TIMEOUT 120)
endif()
