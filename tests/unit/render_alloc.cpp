// A frame allocates nothing: every allocation function of the process is replaced by one that counts while
// the frames run. Its own executable, so the counting replacements touch no other test.
#include "show/show_state.h"
#include "render/render.h"
#include "timeline/timeline.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

// Stand-ins for the GL program handles the script switches to.
const unsigned StandInPrograms[ProgramCount] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* pointer, size_t size);
extern "C" void* __libc_memalign(size_t alignment, size_t size);
extern "C" void __libc_free(void* pointer);

static bool Counting;        // set while the frames under test run
static long AllocationCount; // allocations seen while counting

extern "C" void* malloc(size_t size) {
    if (Counting) AllocationCount++;
    return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size) {
    if (Counting) AllocationCount++;
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* pointer, size_t size) {
    if (Counting) AllocationCount++;
    return __libc_realloc(pointer, size);
}
extern "C" void* memalign(size_t alignment, size_t size) {
    if (Counting) AllocationCount++;
    return __libc_memalign(alignment, size);
}
extern "C" int posix_memalign(void** out, size_t alignment, size_t size) {
    if (Counting) AllocationCount++;
    *out = __libc_memalign(alignment, size);
    return *out == nullptr ? 12 : 0;
}
extern "C" void* aligned_alloc(size_t alignment, size_t size) {
    if (Counting) AllocationCount++;
    return __libc_memalign(alignment, size);
}
extern "C" void free(void* pointer) {
    __libc_free(pointer);
}

void* operator new(size_t size) {
    void* pointer = malloc(size == 0 ? 1 : size);
    if (pointer == nullptr) std::abort();
    return pointer;
}
void* operator new[](size_t size) {
    return operator new(size);
}
void operator delete(void* pointer) noexcept {
    free(pointer);
}
void operator delete[](void* pointer) noexcept {
    free(pointer);
}
void operator delete(void* pointer, size_t) noexcept {
    free(pointer);
}
void operator delete[](void* pointer, size_t) noexcept {
    free(pointer);
}

TEST(RenderAllocation, TheCpuSideOfAWholeShowAllocatesNothing) {
    reset_show_state();
    build_show(Show.Timeline, StandInPrograms);
    seed_spheres();
    // The counter itself must see an allocation, or the replacement is not in effect.
    Counting = true;
    void* volatile probe = malloc(16);
    Counting = false;
    free(probe);
    ASSERT_EQ(1, AllocationCount);

    AllocationCount = 0;
    Counting = true;
    // 60 frames a second through the whole show, the body's bake frame included, then a pause.
    for (int t = 0; t <= 205000; t += 17) prepare_frame(t);
    prepare_frame(205500);
    Counting = false;
    EXPECT_EQ(0, AllocationCount);
    EXPECT_TRUE(Show.Render.BodyBaked);
}
