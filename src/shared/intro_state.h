// State that the shell, the renderer and the timers share on the main thread.
// The shell owns and writes it; the cube and the typer read the pacing values
// and the typer drives the page-hold handshake.
#pragma once

#include <cstdint>

struct display_settings_record {
    int32_t width = 720;
    int32_t height = 576;
    int32_t fullscreen_width = 640;
    int32_t fullscreen_height = 480;
    bool fullscreen = false;
    bool vsync = false;
    int32_t nominal_refresh = 60;
    int32_t display_refresh = 0;
    float refresh_ratio = 0.0f;
};

extern display_settings_record display_settings;

// Pacing: the cube and the typer advance by frame_scale per drawn frame when
// use_frame_scale is on, by exactly 1.0 when it is off.
extern float frame_scale;
extern bool use_frame_scale;

// Timed flags.
extern bool cube_flip_enabled;
extern int32_t page_complete;
extern int32_t page_hold; // hold of a complete page in units of 0.02 s

// An interval timer keeps one start count of the high-resolution counter.
struct interval_timer {
    int64_t start_count = 0;
};

// What every timer reads. The shell points these at the platform's counter at
// start-up; until then (and in host tools without a platform) they read 0.
struct interval_timer_source {
    bool counter_available = false;
    int64_t frequency = 0;                 // counts per second
    int64_t (*read_counter)() = nullptr;   // high-resolution counter
    uint32_t (*read_tick_ms)() = nullptr;  // millisecond tick, when no counter
};

extern interval_timer_source timer_source;
extern interval_timer intro_timer;
extern interval_timer page_hold_timer;

void interval_timer_start(interval_timer* timer);
// True when strictly more than `seconds` have passed since the last start.
bool interval_timer_elapsed_exceeds(const interval_timer* timer, float seconds);
