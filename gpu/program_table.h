#pragma once
// The twelve programs in build order with the labels of their sources. The program builds from these rows
// and the scrambling tool writes chunk files 2k and 2k + 1 from the same rows, so the two cannot disagree.
// Plain constants only: the tool compiles this header without the rest of the show.
#include "gpu/quality.h"

struct ProgramSource {
    const char* Name;          // the program's name
    const char* VertexLabel;   // vertex source under shaders/, chunk file 2k
    const char* FragmentLabel; // fragment source under shaders/, chunk file 2k + 1
    int JoinsPrelude;          // 1 when the tool puts the prelude in front of the fragment source
};

// The shared scene declarations, joined in front of every scene fragment source by the tool.
constexpr const char* PreludeLabel = "prelude.glsl";

// Indexed by ProgramSlot.
constexpr ProgramSource ProgramSources[ProgramCount] = {
    {"pt01", "pt01.vsh", "pt01.fsh", 1},       // 0: chunks 0, 1
    {"scene01", "pt01.vsh", "scene01.fsh", 1}, // 1: chunks 2, 3
    {"scene02", "pt01.vsh", "scene02.fsh", 1}, // 2: chunks 4, 5
    {"scene03", "pt01.vsh", "scene03.fsh", 1}, // 3: chunks 6, 7
    {"scene04", "pt01.vsh", "scene04.fsh", 1}, // 4: chunks 8, 9
    {"scene05", "pt01.vsh", "scene05.fsh", 1}, // 5: chunks 10, 11
    {"scene06", "pt01.vsh", "scene06.fsh", 1}, // 6: chunks 12, 13
    {"scene07", "pt01.vsh", "scene07.fsh", 1}, // 7: chunks 14, 15
    {"scene08", "pt01.vsh", "scene08.fsh", 1}, // 8: chunks 16, 17
    {"scene09", "pt01.vsh", "scene09.fsh", 1}, // 9: chunks 18, 19
    {"scene10", "pt01.vsh", "scene10.fsh", 1}, // 10: chunks 20, 21
    {"post", "post.vsh", "post.fsh", 0},       // 11: chunks 22, 23
};
