// The SC68 music image: its container as the loader reads it and the disk
// (image) and tracks that the loader hands to the engine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/engine_msg.h"

// The format's identification text: 55 characters and a zero byte.
constexpr size_t sc68_id_size = 56;
extern const char sc68_file_id[sc68_id_size];

constexpr uint32_t sc68_default_load_address = 0x8000;
constexpr uint32_t sc68_default_rate = 50;
constexpr uint32_t sc68_default_hardware = 1;

// Hardware flags of a track ("TY").
constexpr uint32_t sc68_hw_ym2149 = 1;
constexpr uint32_t sc68_hw_microwire = 2;
constexpr uint32_t sc68_hw_paula = 4;

// A text inside the loaded content; not zero-terminated in general.
struct sc68_text {
    const char* chars;
    uint32_t length;
};

struct sc68_track {
    sc68_text title, author, composer;
    sc68_text replay; // an external replay routine's name ("RE")
    bool has_replay;
    uint32_t d0;
    uint32_t load_address;
    uint32_t rate; // replay frames per second
    uint32_t hardware;
    uint32_t frames;     // length in replay frames
    uint32_t ms;         // length in milliseconds
    const uint8_t* data; // music data, inside the disk's content
    uint32_t data_size;

    // What the chunks gave, before the defaults are applied.
    bool has_title, has_author, has_composer, has_data;
    uint32_t seconds, frames_given;
    bool has_seconds;
};

struct sc68_disk {
    uint8_t* content; // the base chunk's content, the loader's own copy
    uint32_t content_size;
    sc68_text title;
    bool has_title;
    uint32_t default_track; // counted from 0
    int tracks;
    int track_capacity;
    sc68_track* track;
};

// The routines through which the loader takes and gives back memory.
struct sc68_allocator {
    void* (*alloc)(size_t size);
    void (*release)(void* block);
};

// A stream over bytes in memory, named "mem://first:end".
struct sc68_stream {
    char name[64];
    const uint8_t* first;
    const uint8_t* end;
    const uint8_t* position;
    bool open;
};

void sc68_stream_mem(sc68_stream* stream, const void* image, size_t length);
bool sc68_stream_open(sc68_stream* stream);
// Copies up to `size` bytes; returns how many were there.
size_t sc68_stream_read(sc68_stream* stream, void* out, size_t size);
size_t sc68_stream_available(const sc68_stream* stream);

// Reads a whole image from the stream. On failure the reason goes to `errors`,
// ending with the "SC68file_load(...) : Failed (...)" line, and it returns null.
sc68_disk* SC68file_load(sc68_stream* stream, const sc68_allocator* allocator,
                         engine_errors* errors);
// The same over an image in memory.
sc68_disk* SC68file_load_mem(const void* image, size_t length, const sc68_allocator* allocator,
                             engine_errors* errors);
void SC68file_free(sc68_disk* disk, const sc68_allocator* allocator);

// Copies a text into `out` with a terminating zero, cut to fit.
void sc68_text_copy(sc68_text text, char* out, size_t capacity);
