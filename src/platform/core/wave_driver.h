// The portable half of the sound device (os_audio.cpp here): the eight
// os_wave_out_* calls with their handles, header rules, queue, pause, reset
// and close, and the completions, over a sink of the backend's that only
// moves samples. The backend defines the wave_driver_* calls once; the core
// calls them with the device's slot (0 to core_max_wave_devices - 1).
//
// Where the completions run is the backend's choice (wave_driver_threaded):
// - on a thread of the core's, one a device (SDL): the sink pulls the queued
//   bytes with core_wave_fill on its own thread, and each buffer it finishes
//   goes to that thread's completion routine;
// - on the caller's thread between frames (the page, which has no thread of
//   its own): the sink gets a copy of each buffer as it is queued and plays
//   it on its own; core_wave_deliver, called while the program waits for a
//   frame, asks it which have been played and runs their completions.
#pragma once

#include <cstdint>

#include "platform/os_audio.h"

constexpr int core_max_wave_devices = 4;

// --- The backend's ------------------------------------------------------------

// True: completions on a thread of the core's (the sink calls core_wave_fill);
// false: on the caller's, in core_wave_deliver (the sink plays copies).
bool wave_driver_threaded();
// Threaded: called on slot `slot`'s completion thread as it starts, before
// its first completion (SDL raises its priority to that of its own audio
// thread, which the refills feed).
void wave_driver_notifier_started(int slot);
// The lowest and the highest rate the sink plays.
void wave_driver_rates(uint32_t* lowest, uint32_t* highest);
// Makes slot `slot`'s sink at a format the core has checked (PCM, 8 or 16
// bits, 1 or 2 channels, a rate within wave_driver_rates). It stays silent
// until wave_driver_play. os_wave_ok or the failure code open answers.
uint32_t wave_driver_open(int slot, const os_wave_format& format);
// The device is set up: the sink may begin (and call core_wave_fill).
void wave_driver_play(int slot);
// The header was queued at the end (under the device's lock): a sink that
// plays copies takes its copy now.
void wave_driver_queued(int slot, const os_wave_header* header);
// Pause or restart; a sink that pulls hears it through core_wave_fill.
void wave_driver_pause(int slot, bool paused);
// A reset took every queued buffer back: a sink with copies drops them, and
// forgets those it played but has not been asked about.
void wave_driver_flush(int slot);
// The sink ends: once this returns it calls core_wave_fill no more. The
// system's own device may still be closing behind it (SDL's sleeps for a
// drain that nobody hears).
void wave_driver_close(int slot);
// Every close still under way behind a wave_driver_close has ended: the
// process is going, and leaves no thread of the sink's behind.
void wave_driver_settle();
// A sink that plays copies: the header of the next buffer played out, in
// queue order, nullptr when none is waiting. Never asked when threaded.
os_wave_header* wave_driver_take_played(int slot);

// --- The core's -----------------------------------------------------------------

// The sink's thread: the next `length` bytes that slot `slot` plays, the
// queued buffers back to back, `silence` where none is queued or while
// paused. Each buffer played out goes to its completion.
void core_wave_fill(int slot, uint8_t* out, uint32_t length, uint8_t silence);
// Not threaded: the completions that are due, run now on this thread (none
// from within a completion).
void core_wave_deliver();
// Every device left open by its owner: its buffers handed back (their
// completions run), then the device closed.
void core_wave_finish();
// Every device still open stops at once, without another completion (its
// owner's code may be gone, or unable to go on): at exit, and when the display
// went away. A completion under way returns first, unless this is its thread.
void core_wave_abandon();
