#include "shell/intro.h"

#include "music/music.h"
#include "music/tunes.h"
#include "render/cube_model.h"
#include "render/present.h"
#include "shell/intro_compose.h"
#include "timeline/display_settings.h"

namespace {

const uint8_t* intro_tune = main_tune_image;
size_t intro_tune_length = main_tune_image_length;

} // namespace

void intro_use_tune(const uint8_t* image, size_t length) {
    intro_tune = image;
    intro_tune_length = length;
}

void intro_setup() {
    music_start(intro_tune, intro_tune_length);
    create_screen_texture();
    cube_setup();
    present_centre_picture(display_settings.width, display_settings.height,
                           display_zoom(display_settings.fullscreen, display_settings.scale));
}

void intro_draw_frame() {
    present_begin_frame();
    intro_compose_software();
    present_layers();
}

void intro_draw_paused_frame() {
    // The screen buffer still holds the last frame composed.
    present_begin_frame();
    present_layers();
}

void intro_shutdown() {
    delete_screen_texture();
}
