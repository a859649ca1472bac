// The launcher's picture as the bytes of a .bmp file.
#pragma once

#include <cstdint>
#include <vector>

std::vector<uint8_t> make_launcher_picture();
