#include "music/music.h"

// Silent until the player and its wave device land; callers already make the
// calls at the right moments.
void music_start(const uint8_t*, size_t) {}
void music_resume() {}
void music_stop() {}
