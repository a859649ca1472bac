// The two music images the player is handed, as an address and a length in
// bytes.
#pragma once

#include <cstddef>
#include <cstdint>

extern const uint8_t main_tune_image[];
extern const size_t main_tune_image_length;
extern const uint8_t dialog_tune_image[];
extern const size_t dialog_tune_image_length;
