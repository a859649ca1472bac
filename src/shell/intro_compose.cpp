#include "shell/intro_compose.h"

#include "render/cube.h"
#include "render/raster.h"
#include "render/typer.h"

void intro_compose_software() {
    // Cleared as the cube paints, each row just before its pixels go in: the
    // same bytes as a memset of the back layer first.
    defer_layer_clear();
    cube_draw_frame();
    typer_pace();
}
