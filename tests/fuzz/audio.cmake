# The WAV reader, with the mixer it feeds.
zavov_add_fuzzer(wav_fuzz
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/wav_fuzz.cpp ${CMAKE_SOURCE_DIR}/audio/wav.cpp
            ${CMAKE_SOURCE_DIR}/audio/audio_layer.cpp ${CMAKE_SOURCE_DIR}/audio/output_sdl.cpp
            ${CMAKE_SOURCE_DIR}/audio/module_openmpt.cpp ${CMAKE_SOURCE_DIR}/audio/resampler_soxr.cpp
    LINK PkgConfig::SDL2 PkgConfig::OPENMPT PkgConfig::SOXR Threads::Threads
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/wav
    ARGS -max_len=4096 -print_final_stats=1)
