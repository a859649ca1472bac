// Writes the four squares of squares.s twice: as an SC68 image for
// sc68-render and as a four-channel module (the same 32-byte square at the
// same four periods, on the same sides) for a module player, so that both
// are timed on the same sound. vs_module_player.py runs them.
//   four_squares SECONDS IMAGE.sc68 MODULE.mod
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sc68_pack.h"

extern const uint8_t bench_squares[];
extern const size_t bench_squares_size;

namespace {

constexpr uint16_t periods[4] = {428, 339, 285, 214};

void put16(std::vector<uint8_t>* m, uint32_t v) {
    m->push_back(uint8_t(v >> 8));
    m->push_back(uint8_t(v));
}

// A 31-sample module of one pattern played `orders` times: row 0 starts the
// square on each channel at its period; the rest are empty. At speed 6 and
// 125 BPM a pattern lasts 64 * 6 / 50 = 7.68 s.
std::vector<uint8_t> module_of(int orders) {
    std::vector<uint8_t> m(20, 0);
    memcpy(m.data(), "four squares", 12);
    for (int s = 0; s < 31; ++s) {
        uint8_t header[30] = {};
        if (s == 0) {
            memcpy(header, "square", 6);
            header[22] = 0, header[23] = 16; // length in words
            header[25] = 64;                 // volume
            header[26] = 0, header[27] = 0;  // loop start
            header[28] = 0, header[29] = 16; // loop length in words
        }
        m.insert(m.end(), header, header + 30);
    }
    m.push_back(uint8_t(orders));
    m.push_back(127);
    for (int i = 0; i < 128; ++i) m.push_back(0);
    m.insert(m.end(), {'M', '.', 'K', '.'});
    for (int row = 0; row < 64; ++row) {
        for (int channel = 0; channel < 4; ++channel) {
            if (row != 0) {
                m.insert(m.end(), {0, 0, 0, 0});
                continue;
            }
            // Sample 1, its period; no effect.
            put16(&m, periods[channel]);
            m.push_back(0x10);
            m.push_back(0);
        }
    }
    for (int i = 0; i < 16; ++i) m.push_back(96);
    for (int i = 0; i < 16; ++i) m.push_back(uint8_t(-96));
    return m;
}

bool write_file(const char* path, const std::vector<uint8_t>& bytes) {
    FILE* f = fopen(path, "wb");
    if (f == nullptr) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: four_squares SECONDS IMAGE.sc68 MODULE.mod\n");
        return 2;
    }
    const double seconds = atof(argv[1]);
    int orders = int(seconds / 7.68 + 0.999);
    if (orders < 1) orders = 1;
    if (orders > 128) orders = 128;
    sc68_pack_image layout;
    layout.title = "four squares";
    sc68_pack_track t;
    t.hardware = 4;
    t.seconds = 0xFFFFFFFFu;
    t.data.assign(bench_squares, bench_squares + bench_squares_size);
    layout.tracks.push_back(t);
    if (!write_file(argv[2], sc68_pack_build(layout)) || !write_file(argv[3], module_of(orders))) {
        fprintf(stderr, "four_squares: cannot write %s or %s\n", argv[2], argv[3]);
        return 1;
    }
    return 0;
}
