// The double's sound device: it keeps the queue as a device would, logs every
// call, answers from a script, and plays only when a test says so, either
// synchronously on the test's thread (os_double_audio_play) or on a playing
// thread of its own (os_double_audio_start_thread), which then delivers the
// completions there as a real device does.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/os_audio.h"

struct os_double_audio_script {
    uint32_t open_result = os_wave_ok; // a failure: no device
    // The answers in turn; os_wave_ok once used up. A scripted failure leaves
    // the header as it was.
    std::deque<uint32_t> prepare_results;
    std::deque<uint32_t> unprepare_results;
    std::deque<uint32_t> write_results;
    uint32_t pause_result = os_wave_ok;
    uint32_t restart_result = os_wave_ok;
    // A reset runs the completions of the buffers it hands back before it
    // returns, on the caller's thread (as a system may); otherwise the playing
    // thread runs them while the reset waits, as the SDL device does.
    bool reset_completes_on_caller = true;
    // Off for benchmarks: the log allocates.
    bool log_calls = true;
    // Keep a copy of every buffer played.
    bool keep_played = true;
};

extern os_double_audio_script os_double_audio;

// Back to no device, an empty log and the default script; ends the playing
// thread. Also part of os_double_reset().
void os_double_audio_reset();

// The calls in order: "wave_open format=<18 + extra bytes in hex>",
// "wave_prepare h=<n> header=<address> length=<n>", "wave_unprepare ...",
// "wave_write ...", "wave_pause h=<n>", "wave_restart h=<n>", "wave_reset h=<n>",
// "wave_close h=<n>", "wave_error_text code=<n> size=<n>". Handles count from 1.
std::vector<std::string> os_double_audio_calls();

// Plays up to `buffers` queued buffers on this thread, each one's completion
// run before the next; stops early while paused or with the queue empty.
// Returns how many were played.
int os_double_audio_play(int buffers);

// The playing thread: plays every buffer as soon as it is queued and the
// device is not paused, one after another, and runs their completions.
void os_double_audio_start_thread();
void os_double_audio_stop_thread();

struct os_double_audio_state {
    os_wave_out device;      // the open device, {} when none
    os_wave_out last_device; // the one opened last
    int opened, closed;      // devices ever
    bool paused;
    int queued;             // buffers in the queue
    int64_t played_buffers; // ever, by either way of playing
    // Calls naming a closed or unknown device, or one that is being closed.
    int64_t stale_calls;
    // Closes that came while the playing thread was in a completion of the
    // device (and waited for it).
    int64_t closes_during_completion;
};
os_double_audio_state os_double_audio_now();

// The bytes of every buffer played since the reset, in order.
std::vector<uint8_t> os_double_audio_played();
void os_double_audio_forget_played();
