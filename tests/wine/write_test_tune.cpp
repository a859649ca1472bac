// write_test_tune OUT.sc68: an image whose four channels are busy every replay
// frame (new periods and volumes, looping waveforms), so that a render of it
// goes through every part of the mixer.
#include <cstdio>

#include "sc68_pack.h"

extern const uint8_t test_tune_busy[];
extern const size_t test_tune_busy_size;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_test_tune OUT.sc68\n");
        return 2;
    }
    sc68_pack_image layout;
    layout.title = "Busy";
    sc68_pack_track track;
    track.title = "Four channels";
    track.author = "Tester";
    track.hardware = 4;
    track.frames = 100000;
    track.data.assign(test_tune_busy, test_tune_busy + test_tune_busy_size);
    layout.tracks.push_back(track);
    const std::vector<uint8_t> image = sc68_pack_build(layout);
    FILE* f = std::fopen(argv[1], "wb");
    const bool written = f && std::fwrite(image.data(), 1, image.size(), f) == image.size();
    if (!f || std::fclose(f) != 0 || !written) {
        std::fprintf(stderr, "write_test_tune: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
