#include "render/cube.h"

// Placeholder until the cube lands: the frame shows the band alone.
void cube_setup() {}
void cube_draw_frame() {}
