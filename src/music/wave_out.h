// The wave output layer over the sound device: every buffer's header carries
// a callback of its own with a value, run when the device has played it; the
// open's failures become small codes; a failure to prepare, unprepare or
// queue a buffer is shown in a message box. The layer keeps no state: all of
// it lives in the caller's device handle and header objects.
//
// Use of one buffer: wave_create_header once; per pass wave_prepare,
// wave_write, the callback (on the device's notification thread),
// wave_unprepare. Before wave_close, wave_detach_header on every header, so
// that the buffers handed back by the close's reset call nothing.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/os_audio.h"

using wave_device = os_wave_out; // {} is none
using wave_header = os_wave_header;

// Returns int, which the layer ignores.
using wave_callback = int (*)(wave_device device, wave_header* header, uint32_t value);

// Behind every header's user word. The device's thread reads it while the
// caller may be emptying it, hence the atomics.
struct wave_user_record {
    std::atomic<wave_callback> callback;
    std::atomic<uint32_t> value;
};

// The format asked for; `extra_size` bytes at `extra` follow the 18-byte
// system format.
struct wave_format {
    uint16_t format_tag;
    uint16_t channels;
    uint32_t samples_per_second;
    uint32_t average_bytes_per_second;
    uint16_t block_align;
    uint16_t bits_per_sample;
    uint16_t extra_size;
    const uint8_t* extra;
};

// Results. wave_pause and wave_restart answer 1 for done and 0 for failed.
constexpr int wave_ok = 0;
constexpr int wave_missing_argument = -2;
constexpr int wave_no_memory = 4; // also wave_prepare's answer to a missing header
// wave_open's failures.
constexpr int wave_device_in_use = 1;
constexpr int wave_no_such_device = 2;
constexpr int wave_no_driver = 3;
constexpr int wave_format_not_supported = 5;
constexpr int wave_synchronous_only = 6;
constexpr int wave_open_failed = -1; // any other failure of the device; no handle either

int wave_open(const wave_format* format, wave_device* device);
// Resets the device (every queued buffer comes back as played) and closes it.
int wave_close(wave_device device);
int wave_create_header(wave_header** header);
int wave_prepare(wave_device device, wave_header* header, void* data, uint32_t length);
int wave_unprepare(wave_device device, wave_header* header);
int wave_write(wave_device device, wave_header* header, wave_callback callback, uint32_t value);
int wave_detach_header(wave_header* header);
// Gives a header object and its record back, once its device is done with it:
// a header still in a device's queue is kept (-2), never freed under it.
int wave_release_header(wave_header* header);
int wave_pause(wave_device device);
int wave_restart(wave_device device);
// The device's completion routine: os_wom_done runs the header's callback.
void wave_dispatch(wave_device device, uint32_t message, uintptr_t instance, uintptr_t param1,
                   uintptr_t param2);

// Where the layer's memory comes from (zeroed blocks); tests make it fail.
struct wave_memory_routines {
    void* (*allocate_zeroed)(size_t size);
    void (*release)(void* block);
};
extern wave_memory_routines wave_memory;
