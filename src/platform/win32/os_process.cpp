// Process, module instance and the counters.
#include "platform/os_process.h"
#include "platform/win32/win32_handles.h"

// The system's desktop is always there for a window program.
bool os_start() {
    return true;
}

void os_finish() {}

os_instance os_module_instance() {
    return os_instance(reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr)));
}

bool os_counter_frequency(int64_t* counts_per_second) {
    LARGE_INTEGER frequency;
    const bool ok = QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0;
    if (counts_per_second) *counts_per_second = ok ? int64_t(frequency.QuadPart) : 0;
    return ok;
}

bool os_read_counter(int64_t* count) {
    LARGE_INTEGER now;
    const bool ok = QueryPerformanceCounter(&now);
    if (count) *count = ok ? int64_t(now.QuadPart) : 0;
    return ok;
}

uint32_t os_tick_ms() {
    return GetTickCount();
}
