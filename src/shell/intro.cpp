#include "shell/intro.h"

#include "music/music.h"
#include "music/tunes.h"
#include "render/cube_model.h"
#include "render/present.h"
#include "shell/intro_compose.h"
#include "timeline/display_settings.h"

void intro_setup() {
    music_start(main_tune_image, main_tune_image_length);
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

void intro_shutdown() {
    delete_screen_texture();
}
