#include "render_fixture.h"

#include <cstring>

#include "render/cube.h"
#include "render/raster.h"
#include "render/screen_buffer.h"
#include "render/typer.h"
#include "shared/intro_state.h"

void render_reset_all() {
    screen_buffer_reset();
    raster_reset();
    cube_reset();
    typer_reset();
    typer_use_pages(text_pages);
    intro_state_reset();
    interval_timer_reset();
}

pixel_rgba read_pixel(int x, int y) {
    const uint8_t* p = screen_buffer + (size_t(y) * screen_buffer_width + size_t(x)) * 4;
    return {p[0], p[1], p[2], p[3]};
}

std::set<std::pair<int, int>> opaque_back_pixels() {
    std::set<std::pair<int, int>> pixels;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < screen_buffer_width; ++x)
            if (read_pixel(x, y).a == 255) pixels.insert({x, y});
    return pixels;
}
