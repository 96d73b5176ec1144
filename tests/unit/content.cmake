# Checks of the generated images and music. The GoogleTest cases read what the build wrote into dist/; the
# scripts run the generators again (twice, into scratch folders) and measure the music with ffmpeg.
add_dependencies(unit_tests content)
# The music generator's meter and limiter are tested on their own, with known signals.
target_sources(unit_tests PRIVATE ${CMAKE_SOURCE_DIR}/content/loudness.cpp)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/content_images_test.cpp
                            ${CMAKE_CURRENT_LIST_DIR}/content_music_test.cpp
                            PROPERTIES COMPILE_DEFINITIONS ZAVOV_CONTENT_DIR="${ZAVOV_DIST}")

add_test(NAME content_generators_repeat
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/content_repeat.sh $<TARGET_FILE:zavov-make-images>
                 $<TARGET_FILE:zavov-make-music> ${ZAVOV_FONT_BOLD} ${ZAVOV_FONT_REGULAR} ${ZAVOV_DIST})
set_tests_properties(content_generators_repeat PROPERTIES LABELS content TIMEOUT 600 RUN_SERIAL TRUE)

add_test(NAME content_music_loudness
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/content_loudness.sh ${ZAVOV_DIST}/music/Zezedizid-4-5.wav)
set_tests_properties(content_music_loudness PROPERTIES LABELS content TIMEOUT 120)
