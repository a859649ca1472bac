// The tumbling cube: set-up of the object once, then one animated frame drawn
// into the back layer per call.
#pragma once

void cube_setup();
void cube_draw_frame();
