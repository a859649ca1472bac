// The icon and cursor files: the committed art decodes with the sizes, depths
// and hot spot the window class needs, and broken files are refused safely.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/art_file.h"
#include "platform/resources.h"

namespace {

std::vector<uint8_t> resource_bytes(int32_t id) {
    const os_resource r = os_find_resource(id);
    return std::vector<uint8_t>(r.bytes, r.bytes + r.size);
}

const uint8_t* pixel(const art_picture& p, int x, int y) {
    return p.rgba + (size_t(y) * size_t(p.width) + size_t(x)) * 4;
}

int opaque_pixels(const art_picture& p) {
    int n = 0;
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++) n += pixel(p, x, y)[3] == 255;
    return n;
}

art_picture picture;

TEST(art_file, the_icon_is_32_by_32_with_8_bits_per_pixel) {
    const std::vector<uint8_t> bytes = resource_bytes(resource_icon);
    ASSERT_TRUE(art_decode(bytes.data(), bytes.size(), &picture));
    EXPECT_FALSE(picture.is_cursor);
    EXPECT_EQ(picture.width, 32);
    EXPECT_EQ(picture.height, 32);
    EXPECT_EQ(picture.bits_per_pixel, 8);
    // A picture on a transparent ground: corners clear, a good part opaque.
    EXPECT_EQ(pixel(picture, 0, 0)[3], 0);
    EXPECT_EQ(pixel(picture, 31, 31)[3], 0);
    EXPECT_GT(opaque_pixels(picture), 400);
}

TEST(art_file, the_cursor_is_32_by_32_with_4_bits_per_pixel_and_its_tip_at_2_4) {
    const std::vector<uint8_t> bytes = resource_bytes(resource_cursor);
    ASSERT_TRUE(art_decode(bytes.data(), bytes.size(), &picture));
    EXPECT_TRUE(picture.is_cursor);
    EXPECT_EQ(picture.width, 32);
    EXPECT_EQ(picture.height, 32);
    EXPECT_EQ(picture.bits_per_pixel, 4);
    EXPECT_EQ(picture.hot_x, 2);
    EXPECT_EQ(picture.hot_y, 4);
    // The hot spot is the arrow's tip: opaque, with nothing above or left of it.
    EXPECT_EQ(pixel(picture, 2, 4)[3], 255);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 32; x++) EXPECT_EQ(pixel(picture, x, y)[3], 0) << x << "," << y;
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 2; x++) EXPECT_EQ(pixel(picture, x, y)[3], 0) << x << "," << y;
}

TEST(art_file, unknown_resources_are_empty) {
    EXPECT_EQ(os_find_resource(104).bytes, nullptr);
    EXPECT_EQ(os_find_resource(0).size, 0u);
}

TEST(art_file, every_truncation_is_refused) {
    for (const int32_t id : {resource_icon, resource_cursor}) {
        const std::vector<uint8_t> bytes = resource_bytes(id);
        for (size_t n = 0; n < bytes.size(); n++) {
            // Copied so that reading past the end would be caught by the sanitizers.
            std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(n));
            EXPECT_FALSE(art_decode(cut.data(), cut.size(), &picture)) << id << " at " << n;
        }
    }
}

struct corruption {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> change;
};

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

TEST(art_file, malformed_headers_are_refused) {
    // Offsets: directory 0, entry 6, bitmap header 22.
    const corruption cases[] = {
        {"not an icon or cursor", [](auto& b) { b[2] = 3; }},
        {"reserved word set", [](auto& b) { b[0] = 1; }},
        {"no pictures", [](auto& b) { b[4] = 0; }},
        {"picture beyond the file", [](auto& b) { put32(b, 6 + 12, 0xFFFFFF00u); }},
        {"length beyond the file", [](auto& b) { put32(b, 6 + 8, 0x7FFFFFFFu); }},
        {"header of another size", [](auto& b) { put32(b, 22, 108); }},
        {"24 bits per pixel", [](auto& b) { b[22 + 14] = 24; }},
        {"compressed", [](auto& b) { put32(b, 22 + 16, 1); }},
        {"entry and header disagree on the size", [](auto& b) { b[6] = 16; }},
        {"too wide", [](auto& b) { put32(b, 22 + 4, 4096), b[6] = 0; }},
        {"negative height", [](auto& b) { put32(b, 22 + 8, uint32_t(-64)); }},
        {"hot spot outside", [](auto& b) { b[6 + 4] = 40; }},
        {"palette larger than the depth allows", [](auto& b) { put32(b, 22 + 32, 17); }},
        {"colour index beyond the palette", [](auto& b) { put32(b, 22 + 32, 1); }},
    };
    const std::vector<uint8_t> good = resource_bytes(resource_cursor);
    ASSERT_TRUE(art_decode(good.data(), good.size(), &picture));
    for (const corruption& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.change(bytes);
        EXPECT_FALSE(art_decode(bytes.data(), bytes.size(), &picture)) << c.name;
    }
    EXPECT_FALSE(art_decode(nullptr, 100, &picture));
}

} // namespace
