// Shared helpers for the renderer tests: every test starts from the state the
// program starts in.
#pragma once

#include <cstdint>
#include <set>
#include <utility>

#include <gtest/gtest.h>

// Every module the renderer uses as at program start.
void render_reset_all();

struct pixel_rgba {
    uint8_t r, g, b, a;
    bool operator==(const pixel_rgba&) const = default;
};
pixel_rgba read_pixel(int x, int y);
// Every opaque pixel of the back layer, as (x, y).
std::set<std::pair<int, int>> opaque_back_pixels();

class render_test : public ::testing::Test {
  protected:
    void SetUp() override { render_reset_all(); }
    void TearDown() override { render_reset_all(); }
};
