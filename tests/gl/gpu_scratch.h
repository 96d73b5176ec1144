#pragma once
// A GL test with a scratch working directory: the show reads chunk/ and textures/ relative to it.
#include "tests/gl/gl_support.h"

#include "gpu/chunk_format.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class GpuScratchTest : public GlTest {
  protected:
    void SetUp() override {
        GlTest::SetUp();
        Previous = std::filesystem::current_path();
        char pattern[] = "/tmp/zavov-gpu-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Folder = pattern;
        std::filesystem::create_directory(Folder / "chunk");
        std::filesystem::create_directory(Folder / "textures");
        std::filesystem::current_path(Folder);
    }
    void TearDown() override {
        std::filesystem::current_path(Previous);
        std::filesystem::remove_all(Folder);
    }
    // Writes chunk file <number> holding the text plus one final byte, scrambled.
    void write_chunk(int number, const std::string& text) {
        std::string bytes = text + '\n';
        scramble_chunk_bytes(reinterpret_cast<unsigned char*>(&bytes[0]), static_cast<long>(bytes.size()));
        write_bytes("chunk/" + std::to_string(number) + ".ck", bytes);
    }
    void write_bytes(const std::string& path, const std::string& bytes) {
        std::ofstream file(Folder / path, std::ios::binary);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::filesystem::path Previous;
    std::filesystem::path Folder;
};
