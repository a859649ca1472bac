// cracktro-frames: runs the software part of the intro's frames (back-layer
// clear, cube, typer) on the intro's own timeline at a steady 60 frames a
// second, without a window, and writes what the frames show.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/tune_file.h"
#include "intro_picture.h"
#include "png_file.h"
#include "render/cube.h"
#include "render/page_text.h"
#include "render/screen_buffer.h"
#include "render/typer.h"
#include "shared/intro_state.h"
#include "shell/intro_compose.h"
#include "shell/own_pages.h"
#include "timeline/pacing.h"
#include "timeline/timeline.h"

namespace {

constexpr int picture_width = intro_picture_width;
constexpr int picture_height = intro_picture_height;
constexpr int32_t frames_per_second = 60;

struct options {
    long frames = 0;
    const char* out = nullptr;
    long every = 0;
    bool raw = false;
    double step = 1.0;
    long flip_from = 0;   // the timeline's, set before the options are read
    long hold_frames = 0; // the same
    const char* dump_model = nullptr;
    const char* pages = nullptr;
    const char* tune = nullptr;
};

options o;

const cli_option option_table[] = {
    {.name = "--frames",
     .value = "N",
     .meaning = "frames to run, at 60 a second; needs --out",
     .whole = &o.frames,
     .low = 0,
     .high = 100000000},
    {.name = "--out",
     .value = "DIR",
     .meaning = "write the last frame as DIR/frame-NNNNN.png; DIR is made when missing",
     .text = &o.out},
    {.name = "--every",
     .value = "K",
     .meaning = "also write every K-th frame; needs --out",
     .whole = &o.every,
     .low = 1,
     .high = 100000000,
     .default_shown = "the last frame only"},
    {.name = "--raw",
     .meaning = "also write each written frame's whole 512 x 512 RGBA buffer as .rgba; needs --out",
     .on = &o.raw},
    {.name = "--step",
     .value = "S",
     .meaning = "how far the cube and the typer advance a frame",
     .number = &o.step,
     .low = 0,
     .high = 1000},
    {.name = "--flip-from",
     .value = "F",
     .meaning = "the frame from which the cube tumbles",
     .whole = &o.flip_from,
     .low = 0,
     .high = 100000000},
    {.name = "--hold-frames",
     .value = "H",
     .meaning = "frames a full page is held",
     .whole = &o.hold_frames,
     .low = 1,
     .high = 100000000},
    {.name = "--dump-model",
     .value = "FILE",
     .meaning = "write the cube's model and the pages' text as JSON to FILE",
     .text = &o.dump_model,
     .default_shown = "none"},
    {.name = "--pages",
     .value = "FILE",
     .meaning = "type the pages of FILE instead of ours, as cracktro --pages does",
     .text = &o.pages,
     .default_shown = "our own pages",
     .once = true},
    {.name = "--tune",
     .value = "FILE",
     .meaning = "the SC68 image cracktro --tune would play: checked as it checks it (the "
                "frames have no sound, so they are the same)",
     .text = &o.tune,
     .default_shown = "our own tune",
     .once = true},
};

const cli_tool tool = {
    .name = "cracktro-frames",
    .synopsis = "--frames N --out DIR [--every K] [--raw] [OPTION]...\n"
                "--dump-model FILE [OPTION]...",
    .summary = "Runs the intro's frames in software, as the intro would at a steady 60 frames\n"
               "a second, without a window, and writes what they show as 320 x 200 PNG files.",
    .options = option_table,
    .notes = "Exit status: 0 done, 1 the pages or the tune could not be used or a file\n"
             "could not be written, 2 bad arguments.\n"
             "\n"
             "Example: the first ten seconds, one picture a second, into shots/:\n"
             "  cracktro-frames --frames 600 --every 60 --out shots\n",
};

// Checks what the table cannot: options that need each other. Frames run
// with nowhere to write them would be work for nothing, said as done.
int check_options() {
    if (o.every != 0 && o.out == nullptr) return cli_usage_error(tool, "--every needs --out");
    if (o.raw && o.out == nullptr) return cli_usage_error(tool, "--raw needs --out");
    if (o.frames >= 1 && o.out == nullptr)
        return cli_usage_error(tool, "--frames needs --out: the folder to write the frames into");
    if (o.out != nullptr && o.frames < 1)
        return cli_usage_error(tool, "--out needs --frames 1 or more: there is no frame to write");
    if (o.out == nullptr && o.dump_model == nullptr)
        return cli_usage_error(tool, "nothing to do: give --frames and --out, or --dump-model");
    return cli_go_on;
}

// The frames --every and --frames ask for: every K-th and the last.
uint64_t frames_written() {
    if (o.every == 0) return 1;
    return uint64_t(o.frames / o.every) + (o.frames % o.every != 0 ? 1 : 0);
}

bool write_frame(long frame) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%05ld", frame);
    const std::string base = std::string(o.out) + name;

    static uint8_t picture[picture_width * picture_height * 3];
    static std::vector<uint8_t> png;
    intro_picture_compose(picture);
    if (!png_encode_rgb(picture, picture_width, picture_height, &png)) {
        cli_failure(tool, "cannot write %s.png: out of memory", base.c_str());
        return false;
    }
    // A compressed picture's size is known once it is made: the first one
    // stands for the others, so that a long run is announced before it
    // fills a disk.
    static bool announced = false;
    if (!announced) {
        announced = true;
        const uint64_t per_frame = png.size() + (o.raw ? uint64_t(screen_buffer_bytes) : 0);
        cli_announce_size(tool, o.out, frames_written() * per_frame);
    }
    if (!cli_write_file(tool, base + ".png", png.data(), png.size())) return false;
    if (o.raw && !cli_write_file(tool, base + ".rgba", screen_buffer, screen_buffer_bytes))
        return false;
    return true;
}

void append_json_string(std::string* json, const char* text, size_t length) {
    json->push_back('"');
    for (size_t i = 0; i < length; ++i) {
        const char c = page_text_shown(text[i]);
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
        append_json_string(&json, typer_pages[p], text_page_chars);
    }
    json += "]}\n";
    return cli_write_file(tool, path, json.data(), json.size());
}

} // namespace

int main(int argc, char** argv) {
    if (!cli_open_standard_streams()) return cli_status_failure;
    // The timeline's own flip and hold, in frames, are the options' defaults.
    const long timeline_flip_from =
        long(timeline_refreshes_past(cube_flip_delay_seconds, frames_per_second));
    const long timeline_hold_frames =
        long(timeline_refreshes_past(page_hold_seconds(), frames_per_second));
    o.flip_from = timeline_flip_from;
    o.hold_frames = timeline_hold_frames;

    std::vector<const char*> arguments;
    if (const int status = cli_parse(tool, argc, argv, &arguments); status != cli_go_on)
        return status;
    if (const int status = check_options(); status != cli_go_on) return status;
    if (o.pages != nullptr && !own_pages_from_file(tool, o.pages)) return cli_status_failure;
    std::vector<uint8_t> tune;
    if (o.tune != nullptr && !tune_file_check(tool, o.tune, &tune)) return cli_status_failure;

    // What intro_setup and the loop's start-up leave for the renderer.
    cube_setup();
    timeline_start_frame_clock(frames_per_second);
    // The options that differ from the timeline take its place.
    const bool own_step = o.step != 1.0;
    const bool own_flip = o.flip_from != timeline_flip_from;
    const bool own_hold = o.hold_frames != timeline_hold_frames;

    if (o.dump_model != nullptr && !dump_model(o.dump_model)) return 1;
    if (o.out != nullptr && !cli_make_folder(tool, o.out)) return 1;

    cli_progress progress;
    cli_progress_start(&progress, tool, "frames", uint64_t(o.frames), o.frames >= 3600);
    long clear_hold_at = -1;
    for (long frame = 1; frame <= o.frames; ++frame) {
        timeline_frame_clock_pass();
        if (own_step) {
            use_frame_scale = true;
            frame_scale = float(o.step);
        }
        if (own_flip) cube_flip_enabled = frame >= o.flip_from;
        if (own_hold && clear_hold_at >= 0) {
            page_complete = frame < clear_hold_at;
            if (!page_complete) clear_hold_at = -1;
        }
        const bool was_complete = page_complete;
        intro_compose_software();
        if (own_hold && !was_complete && page_complete) clear_hold_at = frame + o.hold_frames;
        timeline_frame_clock_presented();

        const bool wanted = frame == o.frames || (o.every != 0 && frame % o.every == 0);
        if (o.out != nullptr && wanted && !write_frame(frame)) {
            cli_progress_clear(&progress);
            return 1;
        }
        cli_progress_update(&progress, uint64_t(frame));
    }
    cli_progress_finish(&progress);
    return 0;
}
