#include "render/screen_buffer.h"

#include <cstring>

alignas(64) uint8_t screen_buffer[screen_buffer_bytes];

void screen_buffer_reset() {
    std::memset(screen_buffer, 0, screen_buffer_bytes);
}
