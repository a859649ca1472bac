// Process, module instance and the counters.
#include "platform/os_process.h"

#include <cstdio>

#include "platform/win32/win32_handles.h"

#include <fcntl.h>
#include <io.h>

namespace {

// A stream that already goes somewhere (a file, a pipe) keeps going there.
bool win32_stream_goes_somewhere(DWORD which) {
    const HANDLE h = GetStdHandle(which);
    return h && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

// Points a standard stream that goes nowhere at the console. Reopening it is
// the usual way; Wine's C runtime will not reopen a stream that was never
// open, and there the stream is given the console's descriptor instead.
void win32_stream_to_console(FILE* stream, int descriptor) {
    if (std::freopen("CONOUT$", "w", stream)) return;
#ifndef _UCRT
    const HANDLE console =
        CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) return;
    const int opened = _open_osfhandle(reinterpret_cast<intptr_t>(console), _O_TEXT);
    if (opened < 0) {
        CloseHandle(console);
        return;
    }
    if (_dup2(opened, descriptor) == 0) stream->_file = descriptor;
    _close(opened);
#endif
}

} // namespace

// The system's desktop is always there for a window program.
bool os_start() {
    return true;
}

void os_finish() {}

void os_use_parent_console() {
    const bool out = win32_stream_goes_somewhere(STD_OUTPUT_HANDLE);
    const bool err = win32_stream_goes_somewhere(STD_ERROR_HANDLE);
    if ((out && err) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!out) win32_stream_to_console(stdout, 1);
    if (!err) win32_stream_to_console(stderr, 2);
}

// A command line is the only host here.
const char* os_host_pages(size_t*) {
    return nullptr;
}

void os_host_pages_refused(const char*) {}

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

namespace {

// The program's own key in the user's part of the registry.
constexpr char win32_settings_key[] = "Software\\Amiga Cracktro Remake";

} // namespace

bool os_read_setting(const char* name, uint32_t* value) {
    DWORD data = 0, size = sizeof data;
    if (!name || !value ||
        RegGetValueA(HKEY_CURRENT_USER, win32_settings_key, name, RRF_RT_REG_DWORD, nullptr, &data,
                     &size) != ERROR_SUCCESS)
        return false;
    *value = data;
    return true;
}

bool os_write_setting(const char* name, uint32_t value) {
    HKEY key = nullptr;
    if (!name || RegCreateKeyExA(HKEY_CURRENT_USER, win32_settings_key, 0, nullptr, 0,
                                 KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const DWORD data = value;
    const bool done = RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                                     sizeof data) == ERROR_SUCCESS;
    RegCloseKey(key);
    return done;
}
