// The GL entry-point loader through a fake lookup.
#include "gpu/gl_entry.h"
#include "show/show_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Lists the loader's names in slot order, kept apart from the loader's own table. The tests check
// both the order of the lookups and GlEntryNames against it, so a change to the entry table needs
// the same change here.
const char* const ExpectedNames[GlEntryCount] = {
    "glCreateProgram",
    "glCreateShader",
    "glShaderSource",
    "glCompileShader",
    "glAttachShader",
    "glLinkProgram",
    "glUseProgram",
    "glUniform4fv",
    "glUniform1i",
    "glGetUniformLocation",
    "glUniform1f",
    "glUniform2fv",
    "glActiveTexture",
    "glGenFramebuffersEXT",
    "glBindFramebufferEXT",
    "glFramebufferTexture2DEXT",
    "glBindRenderbufferEXT",
    "glDrawBuffers",
    "glUniform3fv",
    "glUniform1iARB",
    "glTexImage2DMultisample",
    "glUniformMatrix4fv",
    "glUniformMatrix3fv",
};

std::vector<std::string> Asked; // names the loader asked for, in order
int MissingSlot = -1;           // the slot whose name the fake does not know
// Slot k is handed the address of Entries[k], which differs for every slot, so a check can tell
// which name filled which slot without any real GL function.
char Entries[GlEntryCount];     // their addresses stand in for the functions

int slot_of(const char* name) {
    for (int k = 0; k < GlEntryCount; ++k)
        if (std::string(name) == ExpectedNames[k]) return k;
    return -1;
}

// Logs each name in the order it is asked for. Unknown names and the name of MissingSlot give
// nullptr; every other name gives its slot's address.
void* fake_lookup(const char* name) {
    Asked.push_back(name);
    int k = slot_of(name);
    if (k < 0 || k == MissingSlot) return nullptr;
    return &Entries[k];
}

// Reads back the field that the loader filled for slot k in Show.Gl. The ZAVOV_GL_ENTRIES list
// expands to one case per entry, and each value is cast to void* so it can be compared with
// &Entries[k].
void* slot_value(int k) {
    switch (k) {
#define ZAVOV_GL_SLOT_VALUE(slot, name, type)                                                                \
    case slot:                                                                                               \
        return reinterpret_cast<void*>(Show.Gl.name);
        ZAVOV_GL_ENTRIES(ZAVOV_GL_SLOT_VALUE)
#undef ZAVOV_GL_SLOT_VALUE
    }
    // A k that matches no entry gives nullptr.
    return nullptr;
}

class AppGlEntry : public ::testing::Test {
  protected:
    // Runs once per test. reset_show_state clears Show.Gl, so any slot the loader did not fill
    // reads back as nullptr. A MissingSlot of -1 lets every name be found.
    void SetUp() override {
        reset_show_state();
        Asked.clear();
        MissingSlot = -1;
    }
};

TEST_F(AppGlEntry, AllPresentFillsEverySlotInTableOrder) {
    // A result of 1 means every name was found.
    EXPECT_EQ(load_gl_entry_points(Show.Gl, fake_lookup), 1);
    ASSERT_EQ(Asked.size(), static_cast<size_t>(GlEntryCount));
    for (int k = 0; k < GlEntryCount; ++k) {
        EXPECT_EQ(Asked[k], ExpectedNames[k]) << "slot " << k;
        EXPECT_STREQ(GlEntryNames[k], ExpectedNames[k]) << "slot " << k;
        EXPECT_EQ(slot_value(k), &Entries[k]) << "slot " << k;
    }
}

// With missing = 13, only 14 names are asked for (slots 0 to 13). Slots 0 to 12 hold their
// addresses, and slots 13 to 22 stay nullptr.
TEST_F(AppGlEntry, MissingSlotStopsTheLookupThere) {
    // First, an early one, a framebuffer one, the first and last never-called ones, the last.
    for (int missing : {0, 1, 13, 19, 20, 22}) {
        // Each pass resets by hand, because SetUp runs only once for the whole loop.
        reset_show_state();
        Asked.clear();
        MissingSlot = missing;
        EXPECT_EQ(load_gl_entry_points(Show.Gl, fake_lookup), 0) << "missing " << missing;
        EXPECT_EQ(Asked.size(), static_cast<size_t>(missing + 1)) << "later names must not be asked for";
        for (int k = 0; k < GlEntryCount; ++k) {
            if (k < missing)
                EXPECT_EQ(slot_value(k), &Entries[k]) << "missing " << missing << ", slot " << k;
            else
                EXPECT_EQ(slot_value(k), nullptr) << "missing " << missing << ", slot " << k;
        }
    }
}

} // namespace
