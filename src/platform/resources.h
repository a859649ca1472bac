// The program's resources, looked up by id as a native build would find them
// in its executable: the art files from data/, embedded by the build.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t resource_cursor = 101;           // 32 x 32, 4 bits per pixel, hot spot (2, 4)
constexpr int32_t resource_icon = 102;             // 32 x 32, 8 bits per pixel
constexpr int32_t resource_launcher_picture = 103; // 75 x 110, 24 bits per pixel

struct os_resource {
    const unsigned char* bytes;
    size_t size;
};

// {nullptr, 0} for an unknown id.
os_resource os_find_resource(int32_t id);
