#include "show/show_state.h"
#include "gpu/chunk_format.h"
#include "gpu/gpu.h"
#include "gpu/program_table.h"
#include "shaders/shader_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

// Written out here rather than taken from the header, so a changed key byte fails these tests.
static const std::string TestKey = "Crysenrffw ysmezs hmtql: %m yzee fgymrwl: %s ok.\n";

static std::string scrambled(const std::string& plain) {
    std::string bytes = plain;
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = static_cast<char>(bytes[i] ^ TestKey[i % 49]);
    return bytes;
}

static std::string read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

static void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// load_chunk's text as a string (null as "<none>"), released.
static std::string take_chunk(const char* prefix = nullptr) {
    char* text = load_chunk("label.fsh", prefix);
    if (text == nullptr) return "<none>";
    std::string copy = text;
    std::free(text);
    return copy;
}

// A scratch working directory holding an empty chunk/ folder; the show reads relative to it.
class ChunkFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_show_state();
        Previous = fs::current_path();
        char pattern[] = "/tmp/zavov-chunk-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Folder = pattern;
        fs::create_directory(Folder / "chunk");
        fs::current_path(Folder);
    }
    void TearDown() override {
        fs::current_path(Previous);
        fs::remove_all(Folder);
    }
    void write_chunk(int number, const std::string& plain) {
        write_file(Folder / "chunk" / (std::to_string(number) + ".ck"), scrambled(plain));
    }
    fs::path Previous;
    fs::path Folder;
};

TEST_F(ChunkFolder, TextIsTheFileWithoutItsLastByteUpToAnyZero) {
    struct Case {
        std::string file; // plain bytes before scrambling
        std::string text; // what reaches the compiler
    };
    const std::string long_text(130, 'v'); // longer than two turns of the key
    const Case cases[] = {
        {"void main() {}\n", "void main() {}"},
        {"abc", "ab"},                      // the last byte goes, whatever it is
        {"x", ""},                          // one byte: only the terminator
        {"", ""},                           // empty: an empty text, nothing written before the buffer
        {std::string("ab\0cd\n", 6), "ab"}, // a zero inside ends the text
        {long_text + "!", long_text},
    };
    for (const Case& c : cases) {
        reset_show_state();
        write_chunk(0, c.file);
        EXPECT_EQ(take_chunk(), c.text) << "file of " << c.file.size() << " bytes";
        EXPECT_EQ(Show.Gpu.ChunkCounter, 1);
    }
}

// A folder opens for reading on Linux and measures as the largest long.
TEST_F(ChunkFolder, FolderInPlaceOfAFileGivesAnEmptyText) {
    fs::create_directory(Folder / "chunk" / "0.ck");
    EXPECT_EQ(take_chunk(), "");
    EXPECT_EQ(Show.Gpu.ChunkCounter, 1);
}

TEST_F(ChunkFolder, MissingFileHoldsTheCounterSoEveryLaterReadAsksAgain) {
    write_chunk(0, "zero\n");
    write_chunk(2, "two\n");
    EXPECT_EQ(take_chunk(), "zero");
    for (int attempt = 0; attempt < 3; attempt++) {
        EXPECT_EQ(take_chunk(), "<none>");
        EXPECT_EQ(Show.Gpu.ChunkCounter, 1);
    }
    write_chunk(1, "one\n");
    EXPECT_EQ(take_chunk(), "one");
    EXPECT_EQ(take_chunk(), "two");
    EXPECT_EQ(Show.Gpu.ChunkCounter, 3);
}

TEST_F(ChunkFolder, PrefixIsJoinedWithNothingBetween) {
    write_chunk(0, "void main() {}\n");
    write_chunk(1, "\n");
    EXPECT_EQ(take_chunk("#define SAMPLES 25\n"), "#define SAMPLES 25\nvoid main() {}");
    EXPECT_EQ(take_chunk("#define SAMPLES 1\n"), "#define SAMPLES 1\n");
}

TEST(ProgramPrefix, EachVariantGivesItsSamplesAndPostNone) {
    // Per program in build order: the SAMPLES number in high, medium and low; 0 for no prefix.
    const int expected[ProgramCount][QualityCount] = {
        {25, 10, 1}, {25, 10, 1}, {25, 10, 1}, {10, 5, 1},  {10, 7, 1},  {25, 10, 1},
        {25, 10, 1}, {25, 10, 1}, {25, 10, 1}, {25, 10, 1}, {25, 10, 1}, {0, 0, 0},
    };
    for (int quality = 0; quality < QualityCount; quality++) {
        reset_show_state();
        Show.Gpu.BuildQuality = static_cast<Quality>(quality);
        for (int program = 0; program < ProgramCount; program++) {
            const char* prefix = program_prefix(program);
            int samples = expected[program][quality];
            if (samples == 0) {
                EXPECT_EQ(prefix, nullptr) << ProgramSources[program].Name;
            } else {
                ASSERT_NE(prefix, nullptr) << ProgramSources[program].Name;
                EXPECT_EQ(std::string(prefix), "#define SAMPLES " + std::to_string(samples) + "\n")
                    << ProgramSources[program].Name << " quality " << quality;
            }
        }
    }
}

TEST(ProgramPrefix, OverrideReplacesEveryScenePrefixButPostStaysBare) {
    reset_show_state();
    Show.Gpu.BuildQuality = QualityMedium;
    Show.Gpu.PrefixOverride = "#define SAMPLES 3\n";
    for (int program = 0; program < ProgramPost; program++)
        EXPECT_STREQ(program_prefix(program), "#define SAMPLES 3\n") << ProgramSources[program].Name;
    EXPECT_EQ(program_prefix(ProgramPost), nullptr);
}

// The tool on texts of our own: chunk 2k is the k-th vertex text, 2k + 1 its fragment text, the show's
// timing constants in front of every fragment and the prelude in front of the scene fragments only, and the
// show reads back exactly what was written.
TEST_F(ChunkFolder, ToolOutputReadsBackInBuildOrder) {
    fs::path sources = Folder / "shaders";
    fs::create_directory(sources);
    write_file(sources / PreludeLabel, "// prelude\nuniform float time;\n");
    for (const ProgramSource& source : ProgramSources) {
        write_file(sources / source.VertexLabel, std::string("// vertex ") + source.VertexLabel + "\n");
        write_file(sources / source.FragmentLabel, std::string("// fragment ") + source.FragmentLabel + "\n");
    }
    std::string command =
        std::string(ZAVOV_GPU_SCRAMBLE_TOOL) + " " + sources.string() + " " + (Folder / "chunk").string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (int program = 0; program < ProgramCount; program++) {
        const ProgramSource& source = ProgramSources[program];
        std::string prelude = source.JoinsPrelude ? "// prelude\nuniform float time;\n" : "";
        EXPECT_EQ(take_chunk(), std::string("// vertex ") + source.VertexLabel + "\n") << source.Name;
        EXPECT_EQ(take_chunk(),
                  shader_facts(program) + prelude + "// fragment " + source.FragmentLabel + "\n")
            << source.Name;
    }
    EXPECT_EQ(Show.Gpu.ChunkCounter, ChunkFileCount);
    EXPECT_EQ(take_chunk(), "<none>");
}

// What the tool writes in front of a fragment text: every cut, and the cut and length of the program's own
// scene where the script shows it.
TEST(ShaderFacts, CutsAndTheScenesOwnStartAndLength) {
    const std::string cuts =
        "// Written by the scrambling tool from the show's table of cuts: show seconds.\n"
        "const float CUT_SCENE01 = 0.000;\n"
        "const float CUT_SCENE02 = 9.586;\n"
        "const float CUT_SCENE04 = 57.538;\n"
        "const float CUT_SCENE09 = 86.413;\n"
        "const float CUT_SCENE03 = 115.210;\n"
        "const float CUT_SCENE07 = 163.324;\n"
        "const float CUT_TITLE = 191.961;\n"
        "const float CUT_CREDITS = 193.961;\n";
    struct Case {
        int Program;
        const char* Own; // what follows the cuts
    };
    const Case cases[] = {
        {ProgramScene01, "const float START = 0.000;\nconst float LENGTH = 9.586; // to the next cut\n"},
        {ProgramScene02, "const float START = 9.586;\nconst float LENGTH = 47.952; // to the next cut\n"},
        {ProgramScene07, "const float START = 163.324;\nconst float LENGTH = 28.637; // to the next cut\n"},
        {ProgramPt01, "const float START = 193.961;\nconst float LENGTH = 11.039; // to the next cut\n"},
        {ProgramScene05, ""}, // built, never shown
        {ProgramPost, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shader_facts(c.Program), cuts + c.Own) << ProgramSources[c.Program].Name;
    }
}

TEST_F(ChunkFolder, ToolRefusesATextHoldingAZeroByte) {
    fs::path sources = Folder / "shaders";
    fs::create_directory(sources);
    write_file(sources / PreludeLabel, "\n");
    for (const ProgramSource& source : ProgramSources) {
        write_file(sources / source.VertexLabel, "void main() {}\n");
        write_file(sources / source.FragmentLabel, std::string("void main() {}\0\n", 16));
    }
    std::string command = std::string(ZAVOV_GPU_SCRAMBLE_TOOL) + " " + sources.string() + " " +
                          (Folder / "chunk").string() + " 2>/dev/null";
    EXPECT_NE(std::system(command.c_str()), 0);
}

// The build's own chunk files hold the current shader texts.
TEST_F(ChunkFolder, BuiltChunkFilesMatchTheShaderTexts) {
    fs::current_path(ZAVOV_GPU_DIST_DIR);
    fs::path sources = ZAVOV_GPU_SHADER_DIR;
    std::string prelude = read_file(sources / PreludeLabel);
    for (int program = 0; program < ProgramCount; program++) {
        const ProgramSource& source = ProgramSources[program];
        EXPECT_EQ(take_chunk(), read_file(sources / source.VertexLabel)) << source.Name;
        EXPECT_EQ(take_chunk(), fragment_text(program, prelude, read_file(sources / source.FragmentLabel)))
            << source.Name;
    }
}
