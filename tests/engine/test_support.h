// Helpers shared by the engine's tests: a counting allocator that can be told
// to fail, and the engine's error list as strings.
#pragma once

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/engine_msg.h"
#include "engine/sc68_file.h"

struct test_heap {
    static inline int allocations = 0;
    static inline int live = 0;
    static inline int fail_at = -1; // the n-th allocation from now (0 = next) fails

    static void* alloc(size_t size) {
        int n = allocations++;
        if (fail_at >= 0 && n == fail_at) return nullptr;
        ++live;
        return std::malloc(size);
    }
    static void release(void* block) {
        if (block != nullptr) --live;
        std::free(block);
    }
    static void reset() {
        allocations = 0;
        live = 0;
        fail_at = -1;
    }
};

inline sc68_allocator test_allocator() {
    return sc68_allocator{test_heap::alloc, test_heap::release};
}

// The name of a memory stream over [first, end), written as the engine writes
// pointers on every system (the C library's own %p differs between them).
inline std::string mem_stream_name(const void* first, const void* end) {
    char name[64];
    std::snprintf(name, sizeof name, "mem://0x%" PRIxPTR ":0x%" PRIxPTR,
                  reinterpret_cast<uintptr_t>(first), reinterpret_cast<uintptr_t>(end));
    return name;
}

inline std::vector<std::string> take_errors(engine_errors* errors) {
    std::vector<std::string> texts;
    char text[engine_error_length];
    while (engine_error_take(errors, text, sizeof text)) texts.emplace_back(text);
    return texts;
}
