// The music player: plays one SC68 image at a time on the sound device.
#pragma once

#include <cstddef>
#include <cstdint>

void music_start(const uint8_t* image, size_t length);
void music_resume();
void music_stop();
