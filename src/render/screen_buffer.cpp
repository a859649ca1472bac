#include "render/screen_buffer.h"

#include <cstring>

#include "render/cube.h"
#include "render/typer.h"

alignas(64) uint8_t screen_buffer[screen_buffer_bytes];

void intro_compose_software()
{
    std::memset(screen_buffer, 0, back_layer_bytes);
    cube_draw_frame();
    typer_pace();
}
