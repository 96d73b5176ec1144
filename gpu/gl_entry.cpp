#include "gpu/gl_entry.h"

const char* const GlEntryNames[GlEntryCount] = {
#define ZAVOV_GL_ENTRY_NAME(slot, name, type) #name,
    ZAVOV_GL_ENTRIES(ZAVOV_GL_ENTRY_NAME)
#undef ZAVOV_GL_ENTRY_NAME
};

int load_gl_entry_points(GlEntryTable& table, GlLookup lookup) {
    // NOTE: a missing entry stops the lookup at once, so the names after it are never asked for.
#define ZAVOV_GL_ENTRY_LOAD(slot, name, type)                                                                \
    {                                                                                                        \
        void* entry = lookup(GlEntryNames[slot]);                                                            \
        table.name = reinterpret_cast<type>(entry);                                                          \
        if (entry == nullptr) return 0;                                                                      \
    }
    ZAVOV_GL_ENTRIES(ZAVOV_GL_ENTRY_LOAD)
#undef ZAVOV_GL_ENTRY_LOAD
    return 1;
}
