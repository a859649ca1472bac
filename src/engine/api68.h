// The chip-music engine's operations: create an instance, load an SC68 image
// from memory, pick a track, render frames of 16-bit stereo, go back to track
// 1, stop, read the error list, shut down. One instance at a time; not safe
// for use from two threads at once.
#pragma once

#include <cstddef>
#include <cstdint>

struct api68_init_t {
    uint32_t sampling_rate; // frames per second; 0 selects 44,100; the rate used is written back
    void* (*alloc)(size_t size);  // all of the engine's memory comes from here ...
    void (*release)(void* block); // ... and goes back here
    void (*message)(void* argument, const char* text); // optional: each error text as it comes
    void* message_argument;
    // Optional cycle budgets of the 68000 calls; 0 gives the defaults: one
    // second of 68000 time for a track's init call, one replay period for
    // each replay call.
    uint32_t init_cycles;
    uint32_t play_cycles;
};

struct api68_t;

// Render status bits; a failed render returns -1.
constexpr int api68_status_playing = 0x01; // a track is playing after the call
constexpr int api68_status_end = 0x10;     // the current track reached its length during the call

// A text of the loaded image, whole however long it is: its bytes up to its
// zero or its chunk's end, inside the engine's copy of the image, so not
// zero-terminated; valid until api68_shutdown. A display may shorten it.
struct api68_text {
    const char* chars;
    uint32_t length;
};

struct api68_music_info_t {
    int track; // counted from 1
    int tracks;
    int default_track; // counted from 1
    api68_text image_title;
    api68_text title;
    api68_text author;
    api68_text composer;
    bool has_replay;   // the track names an external replay routine ...
    api68_text replay; // ... this one (empty when none)
    uint32_t d0;
    uint32_t load_address;
    uint32_t rate;     // replay frames per second
    uint32_t hardware; // 1 YM-2149, 2 MicroWire, 4 Amiga/Paula
    uint32_t frames;   // length in replay frames
    uint32_t ms;       // length in milliseconds
    uint32_t data_size;
};

// A new instance, or null (no allocation routines, no memory, an instance
// already exists, or a 68000 core whose decode table did not build).
api68_t* api68_init(api68_init_t* init);

// Releases the instance and all its memory.
void api68_shutdown(api68_t* engine);

// Loads an SC68 image; 0 when it was read and its default track selected. The
// image is not referenced afterwards.
int api68_load_mem(api68_t* engine, const void* image, size_t length);

// Selects a track (from 1); the next render starts it from its beginning.
int api68_play(api68_t* engine, int track);

// Renders `frames` frames (left, right: 16-bit signed) and returns the status.
int api68_process(api68_t* engine, void* out, int frames);

// Renders as `frames` one-frame calls of api68_process would, but stops after
// the first frame whose call would have reported the end of a track or a
// failure (-1): up to a block's end or a track's end, whichever comes first.
// The frames written go to *written (all of them when no image is loaded,
// which fails); the return is the statuses of those frames taken together, so
// api68_status_end only when the last one ended a track. A caller that does
// something at the end (go back to track 1, say) does it there and goes on
// from that frame, or renders it again.
int api68_process_to_end(api68_t* engine, void* out, int frames, int* written);

// Makes track 1 the next track to start and zeroes the current track's frame
// count; the next render applies it.
int api68_first_track(api68_t* engine);

// Stops playing: renders give silence until a track is selected again.
int api68_stop(api68_t* engine);

// The oldest text of the error list, taken off it; null when the list is empty.
// The text stays valid until the next call into the engine.
const char* api68_error(api68_t* engine);

// The search for where an endless track's music repeats, and what it did.
// Its work is counted in 68000 cycles' worth of this engine's time: each
// replay call's own cycles, and a fixed share for what the search does around
// it (the output frames and the channels' samples mixed up to the call, the
// RAM pages rehashed, a copy or a full comparison of the machine's state), so that a budget bounds
// the search whatever the track does, and the same track finds the same answer on any computer.
struct api68_loop_t {
    uint32_t most_frames; // in: replay calls to look through at most
    uint64_t work_budget; // in: the work the search may do; 0: none at all
    uint64_t work;        // out: the work it did (at most the budget, one replay
                          // call and one track start more)
    uint32_t frames;      // out: replay calls made
    uint32_t pass_frames; // out, when found: the length of one pass in replay calls
    uint32_t compared;    // out: states compared in full (where the hashes agreed)
};

// About one second of the search's work on a desktop computer of 2025.
constexpr uint64_t api68_loop_work_second = 1'000'000'000;

constexpr int api68_loop_found = 0;       // pass_frames is the repeat's length
constexpr int api68_loop_not_found = 1;   // nothing repeated within most_frames
constexpr int api68_loop_out_of_work = 2; // the budget ran out first (frames tells how far)

// Plays `track` (from 1) from its start, past any length, and looks for where
// the music repeats: the 68000's RAM and registers after a replay call as they
// were after an earlier one, so that everything after repeats as well. A
// running hash of the RAM (rehashing only the pages written) finds candidates;
// each is confirmed by comparing the whole state, so a hash that agrees by
// chance never gives a wrong answer. One of the api68_loop_ results, or -1
// when the track cannot start or no memory could be had (the search's
// figures are set in every case). The engine is left stopped (select a track
// to play on).
int api68_find_loop(api68_t* engine, int track, api68_loop_t* search);

// What the loaded image says about a track (from 1; 0 for the current one).
int api68_music_info(api68_t* engine, api68_music_info_t* info, int track);
