// cracktro-frames: runs the software part of the intro's frames (back-layer
// clear, cube, typer) as the main loop would at a steady 60 frames a second,
// without a window, and writes what the frames show.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "png_file.h"
#include "render/cube.h"
#include "render/screen_buffer.h"
#include "render/typer.h"
#include "shared/intro_state.h"
#include "shell/intro_compose.h"

namespace {

constexpr int picture_width = 320;
constexpr int picture_height = 200;
constexpr uint8_t band_grey = 34;

const char usage_text[] =
    "usage: cracktro-frames [--frames N] [--out DIR [--every K] [--raw]] [--step S] "
    "[--flip-from F] [--hold-frames H] [--dump-model FILE]\n";

struct options {
    long frames = 0;
    const char* out = nullptr;
    long every = 0;
    bool raw = false;
    float step = 1.0f;
    long flip_from = 511;
    long hold_frames = 121;
    const char* dump_model = nullptr;
};

bool parse_count(const char* text, long minimum, long* value) {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < minimum || v > 100000000L) return false;
    *value = v;
    return true;
}

bool parse_step(const char* text, float* value) {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    errno = 0;
    const float v = std::strtof(text, &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < 0.0f) return false;
    *value = v;
    return true;
}

bool parse_options(int argc, char** argv, options* o) {
    if (argc < 2) return false;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (name == "--raw") {
            o->raw = true;
            continue;
        }
        bool ok;
        if (name == "--frames")
            ok = parse_count(value, 0, &o->frames);
        else if (name == "--every")
            ok = parse_count(value, 1, &o->every);
        else if (name == "--flip-from")
            ok = parse_count(value, 0, &o->flip_from);
        else if (name == "--hold-frames")
            ok = parse_count(value, 1, &o->hold_frames);
        else if (name == "--step")
            ok = parse_step(value, &o->step);
        else if (name == "--out")
            ok = value != nullptr && *value != '\0' && (o->out = value) != nullptr;
        else if (name == "--dump-model")
            ok = value != nullptr && *value != '\0' && (o->dump_model = value) != nullptr;
        else
            ok = false;
        if (!ok) return false;
        ++i;
    }
    // Frame files need somewhere to go and a frame to show.
    if ((o->every != 0 || o->raw) && o->out == nullptr) return false;
    if (o->out != nullptr && o->frames < 1) return false;
    return true;
}

bool write_file(const std::string& path, const void* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::fprintf(stderr, "cracktro-frames: cannot write %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return false;
    }
    const bool written = std::fwrite(data, 1, size, f) == size;
    const int saved = errno;
    if (std::fclose(f) != 0 || !written) {
        std::fprintf(stderr, "cracktro-frames: cannot write %s: %s\n", path.c_str(),
                     std::strerror(written ? errno : saved));
        return false;
    }
    return true;
}

bool make_directory(const char* dir) {
    if (mkdir(dir, 0777) == 0 || errno == EEXIST) {
        struct stat st;
        if (stat(dir, &st) == 0 && S_ISDIR(st.st_mode)) return true;
        std::fprintf(stderr, "cracktro-frames: cannot write into %s: not a directory\n", dir);
        return false;
    }
    std::fprintf(stderr, "cracktro-frames: cannot create %s: %s\n", dir, std::strerror(errno));
    return false;
}

// The shown picture: the back layer over the grey band, the front layer over
// both, blended by alpha as the presentation does.
void compose_picture(uint8_t* rgb) {
    for (int y = 0; y < picture_height; ++y) {
        for (int x = 0; x < picture_width; ++x) {
            uint8_t* out = rgb + (size_t(y) * picture_width + x) * 3;
            out[0] = out[1] = out[2] = band_grey;
            for (int layer_row : {y, front_layer_first_row + y}) {
                const uint8_t* p =
                    screen_buffer + (size_t(layer_row) * screen_buffer_width + x) * 4;
                const unsigned a = p[3];
                for (int c = 0; c < 3; ++c)
                    out[c] = uint8_t((p[c] * a + out[c] * (255 - a) + 127) / 255);
            }
        }
    }
}

bool write_frame(const options& o, long frame) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%05ld", frame);
    const std::string base = std::string(o.out) + name;

    static uint8_t picture[picture_width * picture_height * 3];
    static std::vector<uint8_t> png;
    compose_picture(picture);
    png_encode_rgb(picture, picture_width, picture_height, &png);
    if (!write_file(base + ".png", png.data(), png.size())) return false;
    if (o.raw && !write_file(base + ".rgba", screen_buffer, screen_buffer_bytes)) return false;
    return true;
}

void append_json_string(std::string* json, const char* text, size_t length) {
    json->push_back('"');
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '"' || c == '\\') json->push_back('\\');
        json->push_back(c);
    }
    json->push_back('"');
}

bool dump_model(const char* path) {
    std::string json = "{\"vertices\": [";
    char number[96];
    for (int i = 0; i < cube_model_vertex_count; ++i) {
        const object_vertex v = object_vertices[i];
        std::snprintf(number, sizeof number, "%s[%.9g, %.9g, %.9g]", i != 0 ? ", " : "",
                      double(v.x), double(v.y), double(v.z));
        json += number;
    }
    json += "], \"decals\": [";
    for (int i = 0; i < cube_model_decal_entries; ++i) {
        const decal_entry e = cube_model_decals[i];
        std::snprintf(number, sizeof number, "%s[%d, %d]", i != 0 ? ", " : "", int(e.a), int(e.b));
        json += number;
    }
    json += "], \"pages\": [";
    for (int p = 0; p < text_page_count; ++p) {
        if (p != 0) json += ", ";
        append_json_string(&json, text_pages[p], text_page_chars);
    }
    json += "]}\n";
    return write_file(path, json.data(), json.size());
}

} // namespace

int main(int argc, char** argv) {
    options o;
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage_text, stdout);
        return 0;
    }
    if (!parse_options(argc, argv, &o)) {
        std::fputs(usage_text, stderr);
        return 2;
    }

    // What intro_setup and the loop's start-up leave for the renderer.
    cube_setup();
    use_frame_scale = o.step != 1.0f;
    frame_scale = o.step;

    if (o.dump_model != nullptr && !dump_model(o.dump_model)) return 1;
    if (o.out != nullptr && !make_directory(o.out)) return 1;

    long clear_hold_at = -1;
    for (long frame = 1; frame <= o.frames; ++frame) {
        if (frame >= o.flip_from) cube_flip_enabled = true;
        if (page_complete != 0 && frame == clear_hold_at) page_complete = 0;
        const bool was_complete = page_complete != 0;
        intro_compose_software();
        if (!was_complete && page_complete != 0) clear_hold_at = frame + o.hold_frames;

        const bool wanted = frame == o.frames || (o.every != 0 && frame % o.every == 0);
        if (o.out != nullptr && wanted && !write_frame(o, frame)) return 1;
    }
    return 0;
}
