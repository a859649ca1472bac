// Writes SC68 music images chunk by chunk (host side: tests, tools, tune builds).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Starts an image: the identification text, "SC68" and a base size filled in
// by sc68_pack_finish.
std::vector<uint8_t> sc68_pack_begin();

// Appends a chunk "SC" + id with its payload.
void sc68_pack_chunk(std::vector<uint8_t>* image, const char* id, const void* payload, size_t size);
void sc68_pack_number(std::vector<uint8_t>* image, const char* id, uint32_t value);
// A text chunk; its payload includes the terminating zero.
void sc68_pack_text(std::vector<uint8_t>* image, const char* id, const std::string& text);

// Sets the base chunk size to cover everything written so far.
void sc68_pack_finish(std::vector<uint8_t>* image);

// Writes a 32-bit little-endian number at `offset` (for deliberately odd images).
void sc68_pack_put32(std::vector<uint8_t>* image, size_t offset, uint32_t value);

// One track of an image, for the common shape: fields left at their zero
// value are not written.
struct sc68_pack_track {
    std::string title, author, composer, replay;
    bool d0_given = false;
    uint32_t d0 = 0;
    uint32_t load_address = 0;
    uint32_t seconds = 0;
    uint32_t frames = 0;
    uint32_t rate = 0;
    uint32_t hardware = 0;
    std::vector<uint8_t> data; // empty: no "DA" (the track takes the previous one's)
};

struct sc68_pack_image {
    std::string title;
    bool default_given = false;
    uint32_t default_track = 0;
    std::vector<sc68_pack_track> tracks;
};

// The whole image: "FN", "DF", then per track "MU" and its chunks.
std::vector<uint8_t> sc68_pack_build(const sc68_pack_image& image);
