// The sound device: the system's default wave output, fed with buffers that
// the caller owns and handed back one by one through a completion routine.
//
// The calls, numbers and records are those of the wave output that the music
// was written against, so that a native port passes every call straight on
// (open = the default device with a function callback, prepare, unprepare,
// write, pause, restart, reset, close, error text). Every call answers
// os_wave_ok or one of the failure codes below, with the system's values.
//
// What every implementation must do:
// - Open: a device that plays the given format, or a failure code and no
//   handle (the handle is left as it was). It plays as soon as a buffer is
//   queued, unless paused. os_wom_open goes to the completion routine.
// - Write puts a prepared header at the queue's end: at once it gets
//   os_wave_in_queue and loses the os_wave_done of an earlier play, so that a
//   caller that polls the flag for a buffer written again sees it unplayed
//   until it has been played again.
// - Buffers play in the order in which they were written, back to back with
//   no gap between them; while none is queued the device plays silence.
// - When a buffer has been played: its header loses os_wave_in_queue and gets
//   os_wave_done, and then the completion routine receives os_wom_done with
//   the header's address as param1. Completions come one after another, never
//   two at once, and on a thread that is neither the caller's nor one that
//   moves the samples, so that the routine may take its time (render the next
//   buffer) and may call prepare, unprepare and write on the same device.
//   Where the program has no thread but the caller's (a web page), they run
//   on the caller's thread between frames: while it waits for the next frame
//   (in the swap, in a dialog's loop), woken for them by the audio clock
//   whether or not a frame comes, and never within another call of the
//   caller's; the samples still move on a thread of their own.
// - Pause holds the playing position (silence meanwhile); restart goes on
//   from there. Both may come before the first write.
// - Reset stops playing and hands every queued buffer back as played (flags
//   and completions as above), in queue order. The completions of a reset may
//   have run by the time it returns (the system may even run them on the
//   caller's thread), so the caller must hold no lock that its completion
//   routine takes.
// - Close needs an empty queue (else os_wave_still_playing); os_wom_close goes
//   to the completion routine; a completion under way on the device's thread
//   ends before close returns, and after that none runs any more and the
//   handle is dead: the caller may then free its headers. (Over a system that
//   does not wait so, count the completions in flight around the routine and
//   let close wait for none.) Neither reset nor close may be called from
//   within the completion routine.
// - The headers belong to the caller: the device reads `data` and `length`
//   and keeps its own bookkeeping in `flags`, `link` and `reserved` between
//   prepare and unprepare. The caller must not touch a queued header.
#pragma once

#include <cstddef>
#include <cstdint>

enum class os_wave_out : uintptr_t {}; // {} is "no device"

// Results.
constexpr uint32_t os_wave_ok = 0;
constexpr uint32_t os_wave_error = 1;            // unspecified failure
constexpr uint32_t os_wave_bad_device_id = 2;    // no such device (none installed)
constexpr uint32_t os_wave_not_enabled = 3;      // driver failed to enable
constexpr uint32_t os_wave_allocated = 4;        // device already in use
constexpr uint32_t os_wave_invalid_handle = 5;   // not an open device
constexpr uint32_t os_wave_no_driver = 6;        // no sound driver at all
constexpr uint32_t os_wave_no_memory = 7;        // no memory
constexpr uint32_t os_wave_not_supported = 8;    // function not supported
constexpr uint32_t os_wave_bad_error_number = 9; // (error text) an unknown code
constexpr uint32_t os_wave_invalid_flag = 10;
constexpr uint32_t os_wave_invalid_parameter = 11;
constexpr uint32_t os_wave_handle_busy = 12;   // in use by another thread (the completion routine)
constexpr uint32_t os_wave_bad_format = 32;    // format not supported
constexpr uint32_t os_wave_still_playing = 33; // buffers still queued
constexpr uint32_t os_wave_unprepared = 34;    // header not prepared
constexpr uint32_t os_wave_synchronous_only = 35; // device is synchronous only

// Completion messages.
constexpr uint32_t os_wom_open = 0x3BB;
constexpr uint32_t os_wom_close = 0x3BC;
constexpr uint32_t os_wom_done = 0x3BD;

constexpr uint16_t os_wave_format_pcm = 1;

// The packed 18-byte format record; `extra_size` more bytes follow it in
// memory when it is not 0.
#pragma pack(push, 1)
struct os_wave_format {
    uint16_t format_tag;
    uint16_t channels;
    uint32_t samples_per_second;
    uint32_t average_bytes_per_second;
    uint16_t block_align; // bytes per frame
    uint16_t bits_per_sample;
    uint16_t extra_size;
};
#pragma pack(pop)
static_assert(sizeof(os_wave_format) == 18);

// Header flags.
constexpr uint32_t os_wave_done = 0x01;
constexpr uint32_t os_wave_prepared = 0x02;
constexpr uint32_t os_wave_begin_loop = 0x04;
constexpr uint32_t os_wave_end_loop = 0x08;
constexpr uint32_t os_wave_in_queue = 0x10;

// One buffer's header, in the system's layout.
struct os_wave_header {
    char* data;
    uint32_t length; // bytes
    uint32_t bytes_recorded;
    uintptr_t user; // the caller's own word
    uint32_t flags;
    uint32_t loops;
    os_wave_header* link; // the device's
    uintptr_t reserved;   // the device's
};

// The completion routine: device, message, the instance value given to open,
// and the message's two parameters (os_wom_done: the header, 0).
using os_wave_callback = void (*)(os_wave_out device, uint32_t message, uintptr_t instance,
                                  uintptr_t param1, uintptr_t param2);

// Opens the default output device. `format` points to the 18-byte record and
// its extra bytes; the device keeps no pointer to them.
uint32_t os_wave_out_open(os_wave_out* device, const os_wave_format* format,
                          os_wave_callback callback, uintptr_t instance);
// `header_size` is sizeof(os_wave_header).
uint32_t os_wave_out_prepare(os_wave_out device, os_wave_header* header, uint32_t header_size);
// A header still queued answers os_wave_still_playing; one not prepared, ok.
uint32_t os_wave_out_unprepare(os_wave_out device, os_wave_header* header, uint32_t header_size);
// A header not prepared answers os_wave_unprepared.
uint32_t os_wave_out_write(os_wave_out device, os_wave_header* header, uint32_t header_size);
uint32_t os_wave_out_pause(os_wave_out device);
uint32_t os_wave_out_restart(os_wave_out device);
uint32_t os_wave_out_reset(os_wave_out device);
uint32_t os_wave_out_close(os_wave_out device);
// The system's text for a result code, cut to `size` - 1 characters and
// ended by a zero; os_wave_bad_error_number for a code it does not know.
uint32_t os_wave_out_error_text(uint32_t error, char* text, uint32_t size);
