// The music player: one SC68 image at a time, rendered by the engine into two
// quarter-second buffers that the sound device plays in turn. Each finished
// buffer comes back on the device's thread, is rendered anew and queued
// again, so the main thread only starts, resumes and stops.
#include "music/music_player_internal.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "music/music_render.h"

api68_t* engine_handle = nullptr;
wave_device device_handle{};
wave_header* header_a = nullptr;
wave_header* header_b = nullptr;
int16_t buffer_a[2 * music_buffer_frames];
int16_t buffer_b[2 * music_buffer_frames];
int device_resumed = 0;
api68_init_t engine_init_record;

namespace {

// A refill and music_stop meet here. A refill tests stop_requested and marks
// itself running under the lock, then works without it; stop sets the flag
// under the lock and waits until no refill runs before it closes the device
// and shuts the engine down. Neither holds the lock across a device call, so
// a reset that runs completions on stop's own thread, or waits for the
// device's thread, cannot deadlock against a refill.
std::mutex music_lock;
std::condition_variable music_refill_ended;
int stop_requested = 0;
bool refill_running = false;

std::atomic<bool> muted{false};

// What the device is handed from a buffer just rendered.
void music_silence_if_muted(int16_t* buffer) {
    if (muted.load(std::memory_order_relaxed))
        std::fill(buffer, buffer + 2 * music_buffer_frames, int16_t(0));
}

void* music_alloc(size_t size) {
    return std::malloc(size);
}

void music_release(void* block) {
    std::free(block);
}

bool music_begin_refill() {
    std::lock_guard<std::mutex> guard(music_lock);
    if (stop_requested) return false;
    refill_running = true;
    return true;
}

void music_end_refill() {
    {
        std::lock_guard<std::mutex> guard(music_lock);
        refill_running = false;
    }
    music_refill_ended.notify_all();
}

} // namespace

bool music_stop_requested() {
    std::lock_guard<std::mutex> guard(music_lock);
    return stop_requested != 0;
}

int music_refill(wave_device device, wave_header* header, uint32_t value) {
    // A completion that comes once stop has begun does nothing, not even the
    // unprepare: the device may be closing under it.
    if (!music_begin_refill()) return 0;
    wave_unprepare(device, header);
    int16_t* buffer = header == header_a ? buffer_a : header == header_b ? buffer_b : nullptr;
    if (buffer) {
        music_render(engine_handle, buffer, music_buffer_frames, music_back_to_track_1);
        music_silence_if_muted(buffer);
        wave_prepare(device, header, buffer, music_buffer_bytes);
        wave_write(device, header, music_refill, value);
    }
    music_end_refill();
    return 0;
}

void music_start(const uint8_t* image, size_t length) {
    // Only one engine may exist: a start over a running player stops it first.
    if (engine_handle || device_handle != wave_device{}) music_stop();
    {
        std::lock_guard<std::mutex> guard(music_lock);
        stop_requested = 0;
    }
    engine_init_record = api68_init_t{};
    engine_init_record.alloc = music_alloc;
    engine_init_record.release = music_release;
    engine_handle = api68_init(&engine_init_record);
    if (!engine_handle) return;
    if (api68_load_mem(engine_handle, image, length) != 0) return;
    api68_play(engine_handle, 1);

    const wave_format format = {
        os_wave_format_pcm, 2, music_rate, music_rate * 4, 4, 16, 0, nullptr};
    wave_open(&format, &device_handle);
    if (device_handle == wave_device{}) return; // no device: silent
    wave_pause(device_handle);                  // until music_resume

    if (wave_create_header(&header_a) != wave_ok) return;
    if (wave_create_header(&header_b) != wave_ok) return;
    api68_process(engine_handle, buffer_a, music_buffer_frames);
    api68_process(engine_handle, buffer_b, music_buffer_frames);
    music_silence_if_muted(buffer_a);
    music_silence_if_muted(buffer_b);
    wave_prepare(device_handle, header_a, buffer_a, music_buffer_bytes);
    wave_prepare(device_handle, header_b, buffer_b, music_buffer_bytes);
    wave_write(device_handle, header_a, music_refill, 0);
    wave_write(device_handle, header_b, music_refill, 0);
}

void music_set_muted(bool on) {
    muted.store(on, std::memory_order_relaxed);
}

bool music_muted() {
    return muted.load(std::memory_order_relaxed);
}

void music_resume() {
    if (device_handle == wave_device{} || device_resumed) return;
    wave_restart(device_handle);
    device_resumed = 1;
}

void music_pause() {
    if (device_handle == wave_device{} || !device_resumed) return;
    wave_pause(device_handle);
    device_resumed = 0;
}

void music_stop() {
    if (device_handle != wave_device{}) {
        {
            std::lock_guard<std::mutex> guard(music_lock);
            stop_requested = 1;
        }
        device_resumed = 0;
        wave_detach_header(header_a);
        wave_detach_header(header_b);
        {
            // A refill already under way renders and queues its buffer first.
            std::unique_lock<std::mutex> guard(music_lock);
            music_refill_ended.wait(guard, [] { return !refill_running; });
        }
        wave_close(device_handle); // both buffers come back, calling nothing
        device_handle = wave_device{};
        // Once closed, the device runs no completion that could read them;
        // a later start makes its own.
        wave_release_header(header_a);
        wave_release_header(header_b);
        header_a = header_b = nullptr;
    }
    if (engine_handle) {
        api68_stop(engine_handle);
        api68_shutdown(engine_handle);
        engine_handle = nullptr;
    }
}
