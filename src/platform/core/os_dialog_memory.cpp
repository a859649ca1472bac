// Global memory from the C heap (a block never moves, so its handle is its
// address), and ANSI text read as the Western code page, 1252.
#include <cstdlib>

#include "platform/os_dialog.h"

os_global_memory os_global_alloc(uint32_t flags, size_t bytes) {
    // A block of no bytes is still a block that can be freed.
    const size_t size = bytes ? bytes : 1;
    void* p = (flags & os_memory_zero_init) ? std::calloc(1, size) : std::malloc(size);
    return os_global_memory(reinterpret_cast<uintptr_t>(p));
}

void* os_global_lock(os_global_memory block) {
    return reinterpret_cast<void*>(uintptr_t(block));
}

void os_global_unlock(os_global_memory) {}

os_global_memory os_global_free(os_global_memory block) {
    std::free(reinterpret_cast<void*>(uintptr_t(block)));
    return {};
}

namespace {

// Code page 1252 differs from Latin-1 only in 0x80 to 0x9F; its five unused
// bytes there map to the control characters of the same number.
const uint16_t cp1252_high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

uint16_t cp1252_unit(unsigned char c) {
    return c >= 0x80 && c < 0xA0 ? cp1252_high[c - 0x80] : uint16_t(c);
}

} // namespace

int32_t os_ansi_to_utf16(const char* text, int32_t length, uint16_t* out, int32_t capacity) {
    if (!text || length == 0 || length < -1 || capacity < 0 || (capacity > 0 && !out)) return 0;
    // One byte is one unit in a single-byte code page.
    int32_t units = length;
    if (length == -1) {
        units = 0;
        while (text[units]) units++;
        units++; // the terminator
    }
    if (capacity == 0) return units;
    if (units > capacity) return 0;
    for (int32_t i = 0; i < units; i++) out[i] = cp1252_unit(static_cast<unsigned char>(text[i]));
    return units;
}
