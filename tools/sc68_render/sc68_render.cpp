// sc68-render IMAGE OUT.wav SECONDS [--track N]: renders an SC68 image with the
// engine into a WAV file. sc68-render --info IMAGE: tells what the image holds.
// Exit status: 0 done, 1 the image or a file could not be used, 2 bad arguments.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/api68.h"
#include "engine/byte_order.h"

namespace {

constexpr int output_rate = 44100;
constexpr int block_frames = 4410;
constexpr double longest_seconds = 24000.0; // keeps the WAV sizes inside 32 bits

int usage() {
    fprintf(stderr, "usage: sc68-render IMAGE OUT.wav SECONDS [--track N]\n"
                    "       sc68-render --info IMAGE\n");
    return 2;
}

bool read_file(const char* path, std::vector<uint8_t>* bytes) {
    FILE* f = fopen(path, "rb");
    if (f == nullptr) {
        fprintf(stderr, "sc68-render: cannot open %s: %s\n", path, strerror(errno));
        return false;
    }
    uint8_t buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes->insert(bytes->end(), buffer, buffer + n);
    bool ok = ferror(f) == 0;
    if (!ok) fprintf(stderr, "sc68-render: cannot read %s: %s\n", path, strerror(errno));
    fclose(f);
    return ok;
}

void print_errors(api68_t* engine) {
    while (const char* text = api68_error(engine)) fprintf(stderr, "%s\n", text);
}

std::string hardware_names(uint32_t flags) {
    static const char* const names[] = {"YM-2149", "MicroWire (STE)", "Amiga/Paula"};
    std::string out;
    for (int bit = 0; bit < 3; ++bit) {
        if ((flags & (1u << bit)) == 0) continue;
        if (!out.empty()) out += " + ";
        out += names[bit];
    }
    return out.empty() ? "none" : out;
}

void print_info(api68_t* engine) {
    api68_music_info_t info;
    api68_music_info(engine, &info, 1);
    printf("title: %s\n", info.image_title);
    printf("tracks: %d (default %d)\n", info.tracks, info.default_track);
    for (int track = 1; track <= info.tracks; ++track) {
        api68_music_info(engine, &info, track);
        unsigned seconds = info.ms / 1000;
        printf("track %d: %s\n", track, info.title);
        printf("  author: %s\n", info.author);
        printf("  composer: %s\n", info.composer);
        printf("  replay rate: %u Hz\n", static_cast<unsigned>(info.rate));
        printf("  hardware: %s (%u)\n", hardware_names(info.hardware).c_str(),
               static_cast<unsigned>(info.hardware));
        printf("  length: %u frames, %u ms (%u:%02u:%02u)\n", static_cast<unsigned>(info.frames),
               static_cast<unsigned>(info.ms), seconds / 3600, seconds / 60 % 60, seconds % 60);
        printf("  data: %u bytes at $%X\n", static_cast<unsigned>(info.data_size),
               static_cast<unsigned>(info.load_address));
        if (info.replay[0] != '\0') printf("  external replay: %s\n", info.replay);
    }
}

void wav_header(uint8_t* h, uint32_t frames) {
    const uint32_t data_bytes = frames * 4;
    memcpy(h, "RIFF", 4);
    byte_order_put_le32(h + 4, 36 + data_bytes);
    memcpy(h + 8, "WAVEfmt ", 8);
    byte_order_put_le32(h + 16, 16);
    byte_order_put_le16(h + 20, 1); // PCM
    byte_order_put_le16(h + 22, 2);
    byte_order_put_le32(h + 24, output_rate);
    byte_order_put_le32(h + 28, output_rate * 4);
    byte_order_put_le16(h + 32, 4);
    byte_order_put_le16(h + 34, 16);
    memcpy(h + 36, "data", 4);
    byte_order_put_le32(h + 40, data_bytes);
}

bool parse_positive_int(const char* text, int* out) {
    char* end = nullptr;
    errno = 0;
    long v = strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < 1 || v > 1000000) return false;
    *out = static_cast<int>(v);
    return true;
}

api68_t* open_engine(const char* path, std::vector<uint8_t>* image, int* status) {
    *status = 1;
    if (!read_file(path, image)) return nullptr;
    api68_init_t init{};
    init.alloc = malloc;
    init.release = free;
    api68_t* engine = api68_init(&init);
    if (engine == nullptr) {
        fprintf(stderr, "sc68-render: cannot create the engine\n");
        return nullptr;
    }
    if (api68_load_mem(engine, image->data(), image->size()) != 0) {
        print_errors(engine);
        api68_shutdown(engine);
        return nullptr;
    }
    *status = 0;
    return engine;
}

int render(const char* image_path, const char* out_path, double seconds, int track) {
    std::vector<uint8_t> image;
    int status;
    api68_t* engine = open_engine(image_path, &image, &status);
    if (engine == nullptr) return status;
    if (api68_play(engine, track) != 0) {
        print_errors(engine);
        api68_shutdown(engine);
        return 1;
    }
    const uint32_t total = static_cast<uint32_t>(seconds * output_rate);
    std::vector<int16_t> block(2 * block_frames);
    std::vector<uint8_t> bytes(4 * block_frames);

    // The first block starts the track: a track that cannot start leaves no file.
    uint32_t frames = total < block_frames ? total : block_frames;
    if (api68_process(engine, block.data(), static_cast<int>(frames)) == -1) {
        print_errors(engine);
        api68_shutdown(engine);
        return 1;
    }
    FILE* out = fopen(out_path, "wb");
    if (out == nullptr) {
        fprintf(stderr, "sc68-render: cannot create %s: %s\n", out_path, strerror(errno));
        api68_shutdown(engine);
        return 1;
    }
    uint8_t header[44];
    wav_header(header, total);
    bool ok = fwrite(header, 1, sizeof header, out) == sizeof header;
    uint32_t done = 0;
    while (ok) {
        for (uint32_t i = 0; i < 2 * frames; ++i)
            byte_order_put_le16(&bytes[2 * i], static_cast<uint16_t>(block[i]));
        ok = fwrite(bytes.data(), 4, frames, out) == frames;
        done += frames;
        if (done >= total) break;
        frames = total - done < block_frames ? total - done : block_frames;
        api68_process(engine, block.data(), static_cast<int>(frames));
    }
    if (fclose(out) != 0) ok = false;
    print_errors(engine); // what went wrong on the way, if anything
    api68_shutdown(engine);
    if (!ok) {
        fprintf(stderr, "sc68-render: cannot write %s\n", out_path);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "--info") == 0) {
        std::vector<uint8_t> image;
        int status;
        api68_t* engine = open_engine(argv[2], &image, &status);
        if (engine == nullptr) return status;
        print_info(engine);
        api68_shutdown(engine);
        return 0;
    }
    std::vector<const char*> positional;
    int track = 1;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--track") == 0) {
            if (i + 1 >= argc || !parse_positive_int(argv[i + 1], &track)) return usage();
            ++i;
        } else if (argv[i][0] == '-' && argv[i][1] == '-') {
            return usage();
        } else {
            positional.push_back(argv[i]);
        }
    }
    if (positional.size() != 3) return usage();
    char* end = nullptr;
    double seconds = strtod(positional[2], &end);
    if (end == positional[2] || *end != '\0' || !std::isfinite(seconds) || seconds <= 0.0 ||
        seconds > longest_seconds)
        return usage();
    return render(positional[0], positional[1], seconds, track);
}
