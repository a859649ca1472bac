// What make_art's pictures share: numbers little-endian, as the Windows icon,
// cursor and bitmap formats store them, and the test that fills the cube's
// faces and decals.
#pragma once

#include <cstdint>
#include <vector>

inline void art_put_u16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

inline void art_put_u32(std::vector<uint8_t>& out, uint32_t v) {
    art_put_u16(out, v & 0xFFFF);
    art_put_u16(out, v >> 16);
}

struct art_point {
    float x, y;
};

// Inside a convex polygon given clockwise on screen (y down).
inline bool art_inside(const art_point* p, int n, float x, float y) {
    for (int i = 0; i < n; i++) {
        const art_point a = p[i], b = p[(i + 1) % n];
        if ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) < 0) return false;
    }
    return true;
}
