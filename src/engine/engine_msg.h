// The engine's error list and the small text formatter behind it. The engine
// uses no stdio, so texts are formatted here.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

constexpr int engine_error_slots = 16;
constexpr int engine_error_length = 256;

struct engine_errors {
    char text[engine_error_slots][engine_error_length];
    int first; // oldest message
    int count;
    // Optional: every message is also handed here as it is added.
    void (*message)(void* argument, const char* text);
    void* message_argument;
};

// Adds a formatted message; the oldest one is dropped when the list is full.
// Conversions: %s %d %u %x %p %c %%, with an optional zero flag and width; the
// compiler checks the arguments as it does printf's.
[[gnu::format(printf, 2, 3)]] void engine_error_add(engine_errors* errors, const char* format, ...);

// Takes the oldest message off the list (copied into `out`); false when empty.
bool engine_error_take(engine_errors* errors, char* out, size_t capacity);

// Formats into out (always terminated when capacity > 0); returns the length written.
[[gnu::format(printf, 3, 4)]] size_t engine_format(char* out, size_t capacity, const char* format,
                                                   ...);
[[gnu::format(printf, 3, 0)]] size_t engine_format_list(char* out, size_t capacity,
                                                        const char* format, va_list arguments);
