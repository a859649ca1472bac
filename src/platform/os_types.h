// Handle types that more than one service hands around. A value-initialised
// handle ({}) is "none". Each implementation decides what the numbers mean.
#pragma once

#include <cstdint>

enum class os_instance : uintptr_t {};
enum class os_window : uintptr_t {};
enum class os_device : uintptr_t {};
enum class os_gl_context : uintptr_t {};
