# The resampling probe behind scripts/resampler-quality: a WAV file through the audio layer at 44.1 kHz.
add_executable(audio_resample_file ${CMAKE_CURRENT_LIST_DIR}/audio_resample_file.cpp)
target_link_libraries(audio_resample_file PRIVATE zavov)
set_target_properties(audio_resample_file PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
