// The music player: plays one SC68 image at a time on the sound device.
#pragma once

#include <cstddef>
#include <cstdint>

void music_start(const uint8_t* image, size_t length);
void music_resume();
// Holds the tune where it is: the device stops playing (what is queued stays
// queued), no refill comes, and music_resume goes on from the very next
// sample. From the main thread.
void music_pause();
void music_stop();

// Muted, the tune goes on being rendered at its pace but what reaches the
// device is silence, so that it is heard again in step. Takes effect from
// the next quarter second rendered (the half second already queued plays
// out); holds across starts, the launcher's tune and the intro's alike.
// From the main thread; the device's thread only reads it.
void music_set_muted(bool muted);
bool music_muted();
