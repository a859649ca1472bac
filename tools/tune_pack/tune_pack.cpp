// tune-pack MUSIC.bin DATA_SIZE LOAD_ADDRESS OUT.sc68: wraps the assembled
// music data of one of our tunes into the SC68 image that the program embeds:
// the same chunks in the same order for both tunes, the music data padded
// with zeros to DATA_SIZE bytes, and an "EF" chunk behind the content.
// Exit status: 0 done, 1 the data does not fit or a file could not be used,
// 2 bad arguments.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "sc68_pack.h"

namespace {

// Whose music it is: the image's title and the track's composer, and the
// composer's alias as the track's author.
constexpr char composer[] = "Paula Fourway";
constexpr char alias[] = "Four";
static_assert(sizeof composer == 14 && sizeof alias == 5,
              "the images' text chunks have fixed sizes");

constexpr uint32_t endless_seconds = 0xFFFFFFFF; // the player loops the track for ever anyway
constexpr uint32_t paula_hardware = 4;
constexpr uint32_t no_loop = 0xFFFFFFFF; // "LP": no loop count of its own

bool parse_number(const char* text, unsigned long* out) {
    char* end = nullptr;
    errno = 0;
    unsigned long v = strtoul(text, &end, 0);
    if (errno != 0 || end == text || *end != '\0' || v > 0xFFFFFF) return false;
    *out = v;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    unsigned long data_size, address;
    if (argc != 5 || !parse_number(argv[2], &data_size) || !parse_number(argv[3], &address)) {
        fprintf(stderr, "usage: tune-pack MUSIC.bin DATA_SIZE LOAD_ADDRESS OUT.sc68\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<uint8_t> music((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        fprintf(stderr, "tune-pack: cannot read %s\n", argv[1]);
        return 1;
    }
    if (music.size() > data_size) {
        fprintf(stderr, "tune-pack: %s has %zu bytes, %lu more than its image holds\n", argv[1],
                music.size(), music.size() - data_size);
        return 1;
    }
    music.resize(data_size, 0);

    std::vector<uint8_t> image = sc68_pack_begin();
    sc68_pack_text(&image, "FN", composer);
    sc68_pack_chunk(&image, "MU", nullptr, 0);
    sc68_pack_text(&image, "AN", alias);
    sc68_pack_text(&image, "CN", composer);
    sc68_pack_number(&image, "AT", static_cast<uint32_t>(address));
    sc68_pack_number(&image, "TI", endless_seconds);
    sc68_pack_number(&image, "TY", paula_hardware);
    sc68_pack_number(&image, "LP", no_loop);
    sc68_pack_chunk(&image, "D0", nullptr, 0);
    sc68_pack_chunk(&image, "DA", music.data(), music.size());
    sc68_pack_finish(&image);
    // Behind the content, outside the base chunk's size: never read.
    sc68_pack_chunk(&image, "EF", nullptr, 0);

    FILE* f = fopen(argv[4], "wb");
    if (f == nullptr) {
        fprintf(stderr, "tune-pack: cannot create %s: %s\n", argv[4], strerror(errno));
        return 1;
    }
    bool ok = fwrite(image.data(), 1, image.size(), f) == image.size();
    if (fclose(f) != 0) ok = false;
    if (!ok) {
        fprintf(stderr, "tune-pack: cannot write %s\n", argv[4]);
        remove(argv[4]);
        return 1;
    }
    return 0;
}
