// What the page around the intro asks of the program (the web build only):
// its mute button is the M key's mute, and it shows the mute as the music
// player has it, whichever of the two changed it last.
#include <emscripten.h>

#include "music/music.h"

extern "C" EMSCRIPTEN_KEEPALIVE int cracktro_muted() {
    return music_muted() ? 1 : 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE void cracktro_toggle_mute() {
    music_set_muted(!music_muted());
}
