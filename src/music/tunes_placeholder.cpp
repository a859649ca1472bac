#include "music/tunes.h"

// Empty until the tunes are built: a length of 0 leaves the player silent.
const uint8_t main_tune_image[1] = {0};
const size_t main_tune_image_length = 0;
const uint8_t dialog_tune_image[1] = {0};
const size_t dialog_tune_image_length = 0;
