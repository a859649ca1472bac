// A window's device context, its pixel format, OpenGL rendering contexts, GL
// entry points looked up by name and the buffer swap.
#pragma once

#include <cstdint>

#include "platform/os_types.h"

// The pixel format request: a 40-byte record, all zero unless set.
struct os_pixel_format_request {
    uint16_t size = 0;
    uint16_t version = 0;
    uint32_t flags = 0;
    uint8_t pixel_type = 0;
    uint8_t colour_bits = 0;
    uint8_t red_bits = 0, red_shift = 0;
    uint8_t green_bits = 0, green_shift = 0;
    uint8_t blue_bits = 0, blue_shift = 0;
    uint8_t alpha_bits = 0, alpha_shift = 0;
    uint8_t accum_bits = 0;
    uint8_t accum_red_bits = 0, accum_green_bits = 0, accum_blue_bits = 0, accum_alpha_bits = 0;
    uint8_t depth_bits = 0;
    uint8_t stencil_bits = 0;
    uint8_t aux_buffers = 0;
    uint8_t layer_type = 0;
    uint8_t reserved = 0;
    uint32_t layer_mask = 0;
    uint32_t visible_mask = 0;
    uint32_t damage_mask = 0;
};
static_assert(sizeof(os_pixel_format_request) == 40);

constexpr uint32_t os_format_double_buffer = 0x01;
constexpr uint32_t os_format_draw_to_window = 0x04;
constexpr uint32_t os_format_support_gl = 0x20;
constexpr uint8_t os_format_type_rgba = 0;
constexpr uint8_t os_format_main_plane = 0;

// A GL entry point as looked up by name; cast to its real type before calling.
using os_gl_entry = void (*)();

os_device os_get_device(os_window window);
bool os_release_device(os_window window, os_device device);
int32_t os_choose_pixel_format(os_device device, const os_pixel_format_request* request);
bool os_set_pixel_format(os_device device, int32_t format, const os_pixel_format_request* request);
os_gl_context os_gl_create_context(os_device device);
bool os_gl_make_current(os_device device, os_gl_context context); // {} {} makes none current
bool os_gl_delete_context(os_gl_context context);
// The current context's extensions, those of the window system included.
const char* os_gl_extensions();
os_gl_entry os_gl_lookup(const char* name);
bool os_swap_buffers(os_device device);
// A GL window is coming, though not yet (the program waits for its user): the
// system may load its GL driver ahead, off the caller's thread. A hint only,
// with nothing to undo; the first window goes on as ever, once that is done.
void os_gl_prepare();
