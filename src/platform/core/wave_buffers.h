// What the sound devices that keep their own queue (the core's, os_audio.cpp,
// and the double's) share: the core's handles and the formats it plays, and
// the rules of the caller's headers (prepared, queued, done) with the lists
// they are kept in, linked through the headers so that queueing allocates
// nothing. The device holds the lock its lists need around these.
#pragma once

#include <cstdint>

#include "platform/os_audio.h"

// A device's handle: its slot and the generation of the device in it, so
// that the handle of a closed device never reaches the next one there.
inline os_wave_out core_wave_handle(int slot, uint32_t generation) {
    return os_wave_out(uintptr_t(generation) << 8 | uintptr_t(slot + 1));
}
// The slot a handle names (-1 for none below `slots`) and its generation.
inline int core_wave_slot(os_wave_out device, int slots, uint32_t* generation) {
    const uintptr_t h = uintptr_t(device);
    const int slot = int(h & 0xFF) - 1;
    *generation = uint32_t(h >> 8);
    return slot >= 0 && slot < slots ? slot : -1;
}

// Plain PCM of 8 or 16 bits in one or two channels, its numbers adding up,
// at a rate between the two given.
inline bool core_wave_format_playable(const os_wave_format& f, uint32_t lowest_rate,
                                      uint32_t highest_rate) {
    if (f.format_tag != os_wave_format_pcm) return false;
    if (f.channels < 1 || f.channels > 2) return false;
    if (f.bits_per_sample != 8 && f.bits_per_sample != 16) return false;
    if (f.block_align != f.channels * f.bits_per_sample / 8) return false;
    if (f.samples_per_second < lowest_rate || f.samples_per_second > highest_rate) return false;
    return f.average_bytes_per_second == f.samples_per_second * f.block_align;
}

inline bool core_wave_header_given(const os_wave_header* header, uint32_t header_size) {
    return header && header_size >= sizeof(os_wave_header);
}

// A queued header cannot be unprepared; one never prepared is left as it is.
inline uint32_t core_wave_unprepare(os_wave_header* header) {
    if (header->flags & os_wave_in_queue) return os_wave_still_playing;
    header->flags &= ~os_wave_prepared;
    return os_wave_ok;
}

inline void core_wave_append(os_wave_header** head, os_wave_header** tail, os_wave_header* h) {
    h->link = nullptr;
    if (*tail)
        (*tail)->link = h;
    else
        *head = h;
    *tail = h;
}

// A prepared header, not queued already, at the queue's end and marked so.
inline uint32_t core_wave_enqueue(os_wave_header** head, os_wave_header** tail,
                                  os_wave_header* header) {
    if (!(header->flags & os_wave_prepared)) return os_wave_unprepared;
    if (header->flags & os_wave_in_queue) return os_wave_still_playing;
    header->flags = (header->flags & ~os_wave_done) | os_wave_in_queue;
    core_wave_append(head, tail, header);
    return os_wave_ok;
}

// The list's first header, taken off.
inline os_wave_header* core_wave_pop(os_wave_header** head, os_wave_header** tail) {
    os_wave_header* h = *head;
    *head = h->link;
    if (!*head) *tail = nullptr;
    h->link = nullptr;
    return h;
}

// The done list's first header, taken off and marked played, before its
// completion runs.
inline os_wave_header* core_wave_take_done(os_wave_header** head, os_wave_header** tail) {
    os_wave_header* h = core_wave_pop(head, tail);
    h->flags = (h->flags & ~os_wave_in_queue) | os_wave_done;
    return h;
}
