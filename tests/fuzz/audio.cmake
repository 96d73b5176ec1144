# The WAV reader's fuzz target, built from the reader's and the mixer's own sources so that libFuzzer sees
# their coverage.
# ctest runs it for a fixed 15 s from a scratch copy of the seed corpus (libFuzzer adds to its corpus folder).
if(ZAVOV_FUZZ)
    add_executable(wav_fuzz ${CMAKE_CURRENT_LIST_DIR}/wav_fuzz.cpp ${CMAKE_SOURCE_DIR}/audio/wav.cpp
        ${CMAKE_SOURCE_DIR}/audio/audio_layer.cpp ${CMAKE_SOURCE_DIR}/audio/output_sdl.cpp
        ${CMAKE_SOURCE_DIR}/audio/module_openmpt.cpp ${CMAKE_SOURCE_DIR}/audio/resampler_soxr.cpp)
    target_include_directories(wav_fuzz PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(wav_fuzz PRIVATE PkgConfig::SDL2 PkgConfig::OPENMPT PkgConfig::SOXR Threads::Threads)
    if(ZAVOV_SANITIZE)
        target_compile_options(wav_fuzz PRIVATE -fsanitize=fuzzer)
        target_link_options(wav_fuzz PRIVATE -fsanitize=fuzzer)
    else()
        target_compile_options(wav_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
        target_link_options(wav_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
    endif()
    set(wav_fuzz_scratch ${CMAKE_CURRENT_BINARY_DIR}/wav_fuzz_corpus)
    add_test(NAME wav_fuzz
        COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1\" && cp \"$2\"/* \"$1\"/ && exec \"$3\" -max_total_time=15 -max_len=4096 -print_final_stats=1 \"$1\""
            sh ${wav_fuzz_scratch} ${CMAKE_CURRENT_LIST_DIR}/corpus/wav $<TARGET_FILE:wav_fuzz>)
    set_tests_properties(wav_fuzz PROPERTIES LABELS fuzz TIMEOUT 120)
endif()
