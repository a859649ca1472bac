#include "platform/resources.h"

extern const unsigned char intro_icon_file[];
extern const size_t intro_icon_file_size;
extern const unsigned char intro_cursor_file[];
extern const size_t intro_cursor_file_size;
extern const unsigned char launcher_picture_file[];
extern const size_t launcher_picture_file_size;

os_resource os_find_resource(int32_t id) {
    switch (id) {
    case resource_icon:
        return {intro_icon_file, intro_icon_file_size};
    case resource_cursor:
        return {intro_cursor_file, intro_cursor_file_size};
    case resource_launcher_picture:
        return {launcher_picture_file, launcher_picture_file_size};
    default:
        return {nullptr, 0};
    }
}
