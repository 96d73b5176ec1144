// Turns the shader texts into the chunk files the show reads: for the k-th program of the build order,
// chunk file 2k holds its vertex text and 2k + 1 its fragment text (the show's timing constants, then for a
// scene the prelude, then its own file), each text plus one final byte, scrambled with the chunk key.
//
// usage: zavov-scramble <shader folder> <chunk folder>
#include "gpu/chunk_format.h"
#include "gpu/program_table.h"
#include "shaders/shader_text.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

// The whole file; 0 when it cannot be read.
static int read_text(const std::string& path, std::string* text) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return 0;
    text->clear();
    char block[4096];
    size_t count;
    while ((count = std::fread(block, 1, sizeof block, file)) > 0) text->append(block, count);
    int ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

static int write_chunk(const std::string& folder, int number, const std::string& text, const char* what) {
    // A zero byte would end the text early when the show reads it back.
    if (text.find('\0') != std::string::npos) {
        std::fprintf(stderr, "zavov-scramble: %s holds a zero byte\n", what);
        return 0;
    }
    std::string bytes = text + '\n'; // the final byte, which becomes the terminator
    scramble_chunk_bytes(reinterpret_cast<unsigned char*>(&bytes[0]), static_cast<long>(bytes.size()));
    std::string path = folder + "/" + std::to_string(number) + ".ck";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "zavov-scramble: cannot write %s\n", path.c_str());
        return 0;
    }
    int ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = (std::fclose(file) == 0) && ok;
    if (!ok) std::fprintf(stderr, "zavov-scramble: cannot write %s\n", path.c_str());
    return ok;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zavov-scramble <shader folder> <chunk folder>\n");
        return 2;
    }
    std::string sources = argv[1];
    std::string chunks = argv[2];
    mkdir(chunks.c_str(), 0755);
    std::string prelude;
    if (!read_text(sources + "/" + PreludeLabel, &prelude)) {
        std::fprintf(stderr, "zavov-scramble: cannot read %s/%s\n", sources.c_str(), PreludeLabel);
        return 1;
    }
    for (int program = 0; program < ProgramCount; program++) {
        const ProgramSource& source = ProgramSources[program];
        std::string vertex, fragment;
        if (!read_text(sources + "/" + source.VertexLabel, &vertex)) {
            std::fprintf(stderr, "zavov-scramble: cannot read %s/%s\n", sources.c_str(), source.VertexLabel);
            return 1;
        }
        if (!read_text(sources + "/" + source.FragmentLabel, &fragment)) {
            std::fprintf(stderr, "zavov-scramble: cannot read %s/%s\n", sources.c_str(),
                         source.FragmentLabel);
            return 1;
        }
        fragment = fragment_text(program, prelude, fragment);
        if (!write_chunk(chunks, 2 * program, vertex, source.VertexLabel)) return 1;
        if (!write_chunk(chunks, 2 * program + 1, fragment, source.FragmentLabel)) return 1;
    }
    return 0;
}
