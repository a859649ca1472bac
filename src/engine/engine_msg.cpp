/*
 * Formats texts without stdio and keeps the latest of them in a ring of fixed slots. Both
 * formatting entries send their characters through a sink that counts them all but stores only
 * what fits. engine_error_add formats straight into a slot and then calls the optional callback;
 * engine_error_take removes texts in the order they came. Nothing is allocated, and overlong texts
 * are cut.
 */
#include "engine/engine_msg.h"

namespace {

// `length` counts the characters produced, including those that did not fit, so the end of
// formatting can tell whether the text was cut.
struct text_sink {
    char* out;
    size_t capacity;
    size_t length;
};

void sink_put(text_sink* sink, char c) {
    // One byte is held back for the terminator; with a capacity of 0 nothing is stored.
    if (sink->length + 1 < sink->capacity) sink->out[sink->length] = c;
    ++sink->length;
}

// Digits come out lowest first and are written in reverse. The width includes the sign, which goes
// before zeros but after spaces: -5 in width 4 gives "-005" or "  -5". Zero still yields one
// digit.
void sink_number(text_sink* sink, uint64_t value, unsigned base, bool negative, int width,
                 char pad) {
    char digits[24];
    int n = 0;
    do {
        unsigned digit = static_cast<unsigned>(value % base);
        digits[n++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
        value /= base;
    } while (value != 0);
    int total = n + (negative ? 1 : 0);
    if (negative && pad == '0') sink_put(sink, '-');
    for (; total < width; ++total) sink_put(sink, pad);
    if (negative && pad != '0') sink_put(sink, '-');
    while (n > 0) sink_put(sink, digits[--n]);
}

} // namespace

size_t engine_format_list(char* out, size_t capacity, const char* format, va_list arguments) {
    text_sink sink{out, capacity, 0};
    for (const char* f = format; *f != '\0'; ++f) {
        if (*f != '%') {
            sink_put(&sink, *f);
            continue;
        }
        ++f;
        char pad = ' ';
        if (*f == '0') {
            pad = '0';
            ++f;
        }
        // The width and zero flag affect %d, %u and %x; the other conversions read past them.
        int width = 0;
        while (*f >= '0' && *f <= '9') width = width * 10 + (*f++ - '0');
        switch (*f) {
        case 's': {
            const char* s = va_arg(arguments, const char*);
            if (s == nullptr) s = "(null)";
            while (*s != '\0') sink_put(&sink, *s++);
            break;
        }
        case 'd': {
            int v = va_arg(arguments, int);
            bool negative = v < 0;
            // Widened before negation, since the lowest int has no positive counterpart in 32
            // bits.
            uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(static_cast<int64_t>(v))
                                          : static_cast<uint64_t>(v);
            sink_number(&sink, magnitude, 10, negative, width, pad);
            break;
        }
        case 'u':
            sink_number(&sink, va_arg(arguments, unsigned), 10, false, width, pad);
            break;
        case 'x':
            sink_number(&sink, va_arg(arguments, unsigned), 16, false, width, pad);
            break;
        case 'p': {
            const void* p = va_arg(arguments, const void*);
            if (p == nullptr) {
                for (const char* s = "(nil)"; *s != '\0'; ++s) sink_put(&sink, *s);
            } else {
                sink_put(&sink, '0');
                sink_put(&sink, 'x');
                sink_number(&sink, reinterpret_cast<uintptr_t>(p), 16, false, 0, ' ');
            }
            break;
        }
        case 'c':
            sink_put(&sink, static_cast<char>(va_arg(arguments, int)));
            break;
        case '%':
            sink_put(&sink, '%');
            break;
        case '\0':
            // Steps back so that the loop's own increment lands on the terminator and not beyond
            // it.
            --f; // a lone '%' at the end
            break;
        default:
            // An unknown conversion is copied as it stands and takes no argument.
            sink_put(&sink, '%');
            sink_put(&sink, *f);
            break;
        }
    }
    // "hello" with a capacity of 4 is cut to "hel": the terminator goes to index 3 and 3 is
    // returned.
    if (capacity > 0) out[sink.length < capacity ? sink.length : capacity - 1] = '\0';
    return sink.length < capacity ? sink.length : (capacity > 0 ? capacity - 1 : 0);
}

size_t engine_format(char* out, size_t capacity, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    size_t n = engine_format_list(out, capacity, format, arguments);
    va_end(arguments);
    return n;
}

void engine_error_add(engine_errors* errors, const char* format, ...) {
    if (errors == nullptr) return;
    int slot;
    // When all slots are taken, the oldest text's slot is reused and `first` moves on: with first
    // at 3, the new text goes to slot 3 and slot 4 becomes the oldest.
    if (errors->count == engine_error_slots) {
        slot = errors->first;
        errors->first = (errors->first + 1) % engine_error_slots;
    } else {
        slot = (errors->first + errors->count) % engine_error_slots;
        ++errors->count;
    }
    va_list arguments;
    va_start(arguments, format);
    engine_format_list(errors->text[slot], engine_error_length, format, arguments);
    va_end(arguments);
    // The callback gets a pointer into the list, good only until the slot is reused; the text also
    // stays there for engine_error_take.
    if (errors->message != nullptr) errors->message(errors->message_argument, errors->text[slot]);
}

bool engine_error_take(engine_errors* errors, char* out, size_t capacity) {
    if (errors == nullptr || errors->count == 0) return false;
    const char* text = errors->text[errors->first];
    size_t i = 0;
    if (capacity > 0) {
        for (; i + 1 < capacity && text[i] != '\0'; ++i) out[i] = text[i];
        out[i] = '\0';
    }
    // The text leaves the list even if `out` was too small to hold all of it.
    errors->first = (errors->first + 1) % engine_error_slots;
    --errors->count;
    return true;
}
