#include "shared/intro_state.h"

float frame_scale = 0.0f;
bool use_frame_scale = false;
bool cube_flip_enabled = false;
bool page_complete = false;
interval_timer page_hold_timer;

void intro_state_reset() {
    frame_scale = 0.0f;
    use_frame_scale = false;
    cube_flip_enabled = false;
    page_complete = false;
    page_hold_timer = interval_timer{};
}
