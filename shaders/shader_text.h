#pragma once
// The fragment texts as the chunk files hold them: the show's timing constants, then the prelude for a
// scene, then the program's own file. The scrambling tool writes them and the tests compile the same texts.
#include "gpu/program_table.h"
#include "timeline/show_facts.h"

#include <cstring>
#include <string>

// A show time in ms as a GLSL float literal in seconds: 9586 gives "9.586".
inline std::string shader_seconds(int ms) {
    std::string fraction = std::to_string(ms % 1000);
    return std::to_string(ms / 1000) + "." + std::string(3 - fraction.size(), '0') + fraction;
}

// Every cut as CUT_<name>, and for a program the script shows, the START and LENGTH of its scene.
inline std::string shader_facts(int program) {
    std::string text = "// Written by the scrambling tool from the show's table of cuts: show seconds.\n";
    for (const ShowCut& cut : ShowCuts)
        text += "const float CUT_" + std::string(cut.Name) + " = " + shader_seconds(cut.Ms) + ";\n";
    for (int c = 0; c < ShowCutCount; c++) {
        const ShowCut& cut = ShowCuts[c];
        if (cut.Program == nullptr || std::strcmp(cut.Program, ProgramSources[program].Name) != 0) continue;
        const int end = c + 1 < ShowCutCount ? ShowCuts[c + 1].Ms : ShowEndMs;
        text += "const float START = " + shader_seconds(cut.Ms) + ";\n";
        text += "const float LENGTH = " + shader_seconds(end - cut.Ms) + "; // to the next cut\n";
    }
    return text;
}

// The whole fragment text of program, from the prelude's and its own file's contents.
inline std::string fragment_text(int program, const std::string& prelude, const std::string& fragment) {
    return shader_facts(program) + (ProgramSources[program].JoinsPrelude ? prelude : "") + fragment;
}
