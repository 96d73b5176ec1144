# The layers hold: a folder reaches another folder's headers only along an edge its library declares. Each
# row compiles one include with exactly the include directories the folder's own sources get; a forbidden
# row must fail for the want of that header, an allowed row must compile (so a broken command cannot pass).
#   folder     header                  expect
set(ZAVOV_LAYER_ROWS
    "base      timeline/timeline.h     refused"
    "base      SDL.h                   refused"
    "sim       base/base.h             allowed"
    "sim       timeline/timeline.h     refused"
    "sim       gpu/gpu.h               refused"
    "sim       render/render.h         refused"
    "sim       audio/audio.h           refused"
    "sim       platform/platform.h     refused"
    "sim       show/show_state.h       refused"
    "sim       app/intro.h             refused"
    "sim       SDL.h                   refused"
    "timeline  timeline/timeline.h     allowed"
    "timeline  base/base.h             allowed"
    "timeline  gpu/gpu.h               refused"
    "timeline  render/render.h         refused"
    "timeline  audio/audio.h           refused"
    "timeline  platform/platform.h     refused"
    "timeline  show/show_state.h       refused"
    "timeline  app/intro.h             refused"
    "timeline  SDL.h                   refused"
    "audio     audio/audio_layer.h     allowed"
    "audio     sim/sim.h               refused"
    "audio     timeline/timeline.h     refused"
    "audio     gpu/gpu.h               refused"
    "audio     show/show_state.h       refused"
    "gpu       gpu/gpu.h               allowed"
    "gpu       render/render.h         refused"
    "gpu       audio/audio.h           refused"
    "gpu       show/show_state.h       refused"
    "gpu       app/intro.h             refused"
    "gpu       SDL.h                   refused"
    "render    gpu/gpu.h               allowed"
    "render    sim/sim.h               allowed"
    "render    timeline/timeline.h     allowed"
    "render    audio/audio.h           refused"
    "render    platform/platform.h     refused"
    "render    show/show_state.h       refused"
    "render    app/intro.h             refused"
    "render    SDL.h                   refused"
    "platform  platform/platform.h     allowed"
    "platform  gpu/gpu.h               refused"
    "platform  timeline/timeline.h     refused"
    "platform  show/show_state.h       refused"
    "platform  app/intro.h             refused"
    "show      show/show_state.h       allowed"
    "show      app/intro.h             refused"
    "show      SDL.h                   refused"
)

set(probe_dir ${CMAKE_CURRENT_BINARY_DIR}/layer_probes)
file(MAKE_DIRECTORY ${probe_dir})
foreach(row ${ZAVOV_LAYER_ROWS})
    string(REGEX REPLACE " +" ";" row "${row}")
    list(GET row 0 folder)
    list(GET row 1 header)
    list(GET row 2 expect)
    string(MAKE_C_IDENTIFIER "${folder}_${header}" name)
    set(probe ${probe_dir}/${name}.cpp)
    file(WRITE ${probe} "#include \"${header}\"\n")
    add_test(NAME layer_${name}
        COMMAND ${CMAKE_CXX_COMPILER} -std=c++17 -fsyntax-only
                "-I$<JOIN:$<TARGET_PROPERTY:zavov_${folder},INCLUDE_DIRECTORIES>,;-I>"
                "$<$<BOOL:$<TARGET_PROPERTY:zavov_${folder},COMPILE_DEFINITIONS>>:-D$<JOIN:$<TARGET_PROPERTY:zavov_${folder},COMPILE_DEFINITIONS>,;-D>>"
                ${probe}
        COMMAND_EXPAND_LISTS)
    set_tests_properties(layer_${name} PROPERTIES LABELS unit TIMEOUT 60)
    if(expect STREQUAL "refused")
        string(REPLACE "." "\\." header_pattern "${header}")
        set_tests_properties(layer_${name} PROPERTIES
            PASS_REGULAR_EXPRESSION "${header_pattern}'?:? (No such file|file not found)")
    endif()
endforeach()

# The physics, the timeline and base name no GL or SDL header at all (GL's headers sit on the system path,
# so only reading the sources can tell).
add_test(NAME layer_core_names_no_gl_or_sdl
    COMMAND sh -c "! grep -rnE '#include *<(GL/|SDL)' base sim timeline"
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
set_tests_properties(layer_core_names_no_gl_or_sdl PROPERTIES LABELS unit TIMEOUT 30)
