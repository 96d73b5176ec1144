// Fuzzes the chunk reader with arbitrary file contents. The first input byte chooses the prefix, the rest
// is the chunk file as it lies on disk (scrambled).
#include "show/show_state.h"
#include "gpu/gpu.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

static char ScratchFolder[] = "/tmp/zavov-chunk-fuzz-XXXXXX";

// Every run would otherwise leave its folder behind in /tmp.
static void remove_scratch_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(ScratchFolder, ignored);
}

static int enter_scratch_folder() {
    if (mkdtemp(ScratchFolder) == nullptr) return 0;
    std::atexit(remove_scratch_folder);
    std::filesystem::current_path(ScratchFolder);
    std::filesystem::create_directory("chunk");
    return 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int ready = enter_scratch_folder();
    if (!ready || size == 0) return 0;
    static const char* const prefixes[] = {nullptr, "", "#define SAMPLES 25\n"};
    const char* prefix = prefixes[data[0] % 3];
    FILE* file = std::fopen("chunk/0.ck", "wb");
    if (file == nullptr) return 0;
    std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);
    Show.Gpu.ChunkCounter = 0;
    char* text = load_chunk("fuzz.fsh", prefix);
    // Always a text for a file that opens, the counter one on, and never longer than prefix + file - 1.
    if (text == nullptr || Show.Gpu.ChunkCounter != 1) __builtin_trap();
    size_t file_text = size - 1 > 0 ? size - 2 : 0;
    if (std::strlen(text) > (prefix ? std::strlen(prefix) : 0) + file_text) __builtin_trap();
    if (prefix != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) != 0) __builtin_trap();
    std::free(text);
    return 0;
}
