// The layer's handles are the system's own, carried as numbers.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "platform/os_types.h"

// Turns the layer's numeric handles into system handles by casts through uintptr_t, and window
// handles back again; nothing is looked up, checked or owned here, so callers test and release
// handles themselves.
inline HWND win32_window(os_window window) {
    return reinterpret_cast<HWND>(uintptr_t(window));
}
// A null HWND, as from a failed CreateWindowExA, comes out as zero.
inline os_window win32_window_handle(HWND window) {
    return os_window(reinterpret_cast<uintptr_t>(window));
}
inline HDC win32_device(os_device device) {
    return reinterpret_cast<HDC>(uintptr_t(device));
}
inline HINSTANCE win32_instance(os_instance instance) {
    return reinterpret_cast<HINSTANCE>(uintptr_t(instance));
}
// os_gl_delete_context compares this result with the remembered HGLRC, so the value must pass
// through unchanged.
inline HGLRC win32_context(os_gl_context context) {
    return reinterpret_cast<HGLRC>(uintptr_t(context));
}
