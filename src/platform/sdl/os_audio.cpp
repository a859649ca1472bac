// The wave output device over SDL's audio: SDL's callback copies the queued
// buffers out back to back (silence when none is queued or while paused) and
// hands each finished one to a notification thread of the device's own, which
// marks it done and runs the completion routine. The routine may take its
// time there and queue the buffer again; the samples keep flowing meanwhile.
#include "platform/os_audio.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include <SDL.h>

#include "platform/core/wave_buffers.h"
#include "platform/sdl/sdl_internal.h"

namespace {

constexpr int sdl_max_wave_devices = 4;
constexpr uint16_t sdl_wave_callback_frames = 1024;

struct sdl_wave_device {
    // 0 while the slot is free; part of the handle, so that the handle of a
    // closed device never reaches the next one in the slot.
    std::atomic<uint32_t> generation;
    SDL_AudioDeviceID id;
    os_wave_callback callback;
    uintptr_t instance;
    uint8_t silence;
    std::thread notifier;
    std::atomic<std::thread::id> notifier_id;

    std::mutex lock;                   // everything below
    std::condition_variable wake;      // the notifier: a buffer is done, or closing
    std::condition_variable delivered; // a reset: its completions have run
    os_wave_header* queue_head;        // playing first
    os_wave_header* queue_tail;
    uint32_t played; // bytes of queue_head already out
    os_wave_header* done_head;
    os_wave_header* done_tail;
    uint64_t handed_over; // buffers put on the done list, ever
    uint64_t announced;   // of these, whose completion has returned
    bool opened;          // SDL's device is open: the notifier may begin
    bool paused;
    bool closing;
    bool abandoned; // ended by sdl_audio_abandon: no completion runs any more
};

struct sdl_wave_table {
    sdl_wave_device devices[sdl_max_wave_devices];
    // A device still open at exit (its owner never closed it) ends here, before
    // its members go: destroying a running thread aborts the process, and
    // destroying the condition variable that its thread waits on never returns.
    ~sdl_wave_table() { sdl_audio_abandon(); }
};

sdl_wave_table sdl_wave_slots;
sdl_wave_device* const sdl_wave_devices = sdl_wave_slots.devices;
uint32_t sdl_wave_generation = 0;

sdl_wave_device* sdl_wave_find(os_wave_out device) {
    uint32_t given = 0;
    const int index = core_wave_slot(device, sdl_max_wave_devices, &given);
    if (index < 0) return nullptr;
    sdl_wave_device& d = sdl_wave_devices[index];
    const uint32_t generation = d.generation.load(std::memory_order_acquire);
    return generation != 0 && generation == given ? &d : nullptr;
}

// SDL's audio thread.
void sdl_wave_mix(void* user, Uint8* out, int length) {
    sdl_wave_device& d = *static_cast<sdl_wave_device*>(user);
    std::lock_guard<std::mutex> guard(d.lock);
    bool finished = false;
    while (length > 0 && !d.paused && d.queue_head) {
        os_wave_header* h = d.queue_head;
        const uint32_t left = h->length - d.played;
        const uint32_t n = left < uint32_t(length) ? left : uint32_t(length);
        if (n > 0) std::memcpy(out, h->data + d.played, n);
        out += n;
        length -= int(n);
        d.played += n;
        if (d.played == h->length) {
            d.queue_head = h->link;
            if (!d.queue_head) d.queue_tail = nullptr;
            d.played = 0;
            core_wave_append(&d.done_head, &d.done_tail, h);
            ++d.handed_over;
            finished = true;
        }
    }
    if (length > 0) std::memset(out, d.silence, size_t(length));
    if (finished) d.wake.notify_one();
}

void sdl_wave_notify(sdl_wave_device* d, os_wave_out handle) {
    // The completions refill what SDL's audio thread plays, and SDL raises
    // that thread's priority: left at the process's own, a refill on a busy
    // machine (or in a program started with nice) comes after the queue has
    // run dry, and a buffer's worth of silence is heard. Where the system
    // allows no raise, the thread stays as it was.
    SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH);
    {
        // Started before SDL's device, which may then fail to open.
        std::unique_lock<std::mutex> guard(d->lock);
        d->wake.wait(guard, [d] { return d->opened || d->closing; });
        if (!d->opened) return;
    }
    d->callback(handle, os_wom_open, d->instance, 0, 0);
    std::unique_lock<std::mutex> guard(d->lock);
    for (;;) {
        d->wake.wait(guard, [d] { return d->done_head || d->closing; });
        if (!d->done_head) break;
        os_wave_header* h = core_wave_take_done(&d->done_head, &d->done_tail);
        guard.unlock();
        d->callback(handle, os_wom_done, d->instance, uintptr_t(h), 0);
        guard.lock();
        ++d->announced;
        d->delivered.notify_all();
    }
    const bool tell = !d->abandoned;
    guard.unlock();
    if (tell) d->callback(handle, os_wom_close, d->instance, 0, 0);
}

// SDL's audio starts on the first open; a system without a usable driver is
// asked again on the next one.
bool sdl_audio_started() {
    if (SDL_WasInit(SDL_INIT_AUDIO)) return true;
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

bool sdl_on_notifier(const sdl_wave_device* d) {
    return std::this_thread::get_id() == d->notifier_id.load();
}

// With `closing` set and the queue empty: the last completions run, then
// the device is gone.
void sdl_wave_release(sdl_wave_device* d) {
    d->wake.notify_one();
    SDL_CloseAudioDevice(d->id);
    d->notifier.join();
    d->generation.store(0, std::memory_order_release);
}

} // namespace

uint32_t os_wave_out_open(os_wave_out* device, const os_wave_format* format,
                          os_wave_callback callback, uintptr_t instance) {
    if (!device || !format || !callback) return os_wave_invalid_parameter;
    if (!core_wave_format_playable(*format, 1000, 192000)) return os_wave_bad_format;
    int index = 0;
    while (index < sdl_max_wave_devices && sdl_wave_devices[index].generation.load() != 0) ++index;
    if (index == sdl_max_wave_devices) return os_wave_allocated;
    if (!sdl_audio_started()) return os_wave_no_driver;

    sdl_wave_device& d = sdl_wave_devices[index];
    // Until the handle is out no one touches the slot but this thread and the
    // notifier, which waits for `opened` or `closing`.
    d.callback = callback;
    d.instance = instance;
    d.queue_head = d.queue_tail = d.done_head = d.done_tail = nullptr;
    d.played = 0;
    d.handed_over = d.announced = 0;
    d.opened = false;
    d.paused = false;
    d.closing = false;
    d.abandoned = false;
    const uint32_t generation = sdl_wave_generation % 0xFFFFFF + 1;
    const os_wave_out handle = core_wave_handle(index, generation);
    // The notifier first: a thread that cannot start (no memory, too many
    // threads) fails the open before SDL's device is there to be undone.
    try {
        d.notifier = std::thread(sdl_wave_notify, &d, handle);
    } catch (const std::system_error&) {
        return os_wave_no_memory;
    } catch (const std::bad_alloc&) {
        return os_wave_no_memory;
    }
    d.notifier_id = d.notifier.get_id();

    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = int(format->samples_per_second);
    want.format = format->bits_per_sample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = uint8_t(format->channels);
    want.samples = sdl_wave_callback_frames;
    want.callback = sdl_wave_mix;
    want.userdata = &d;
    // SDL converts to whatever the hardware takes: the callback always sees
    // the caller's format. SDL opens its devices paused and calls back only
    // once unpaused.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        const char* why = SDL_GetError();
        {
            std::lock_guard<std::mutex> guard(d.lock);
            d.closing = true;
        }
        d.wake.notify_one();
        d.notifier.join();
        return why && (std::strstr(why, "busy") || std::strstr(why, "Busy"))
                   ? os_wave_allocated
                   : os_wave_bad_device_id;
    }
    d.id = id;
    d.silence = have.silence;
    sdl_wave_generation = generation;
    d.generation.store(generation, std::memory_order_release);
    {
        std::lock_guard<std::mutex> guard(d.lock);
        d.opened = true;
    }
    d.wake.notify_one();
    SDL_PauseAudioDevice(id, 0);
    *device = handle;
    return os_wave_ok;
}

uint32_t os_wave_out_prepare(os_wave_out device, os_wave_header* header, uint32_t header_size) {
    sdl_wave_device* d = sdl_wave_find(device);
    if (!d) return os_wave_invalid_handle;
    if (!core_wave_header_given(header, header_size)) return os_wave_invalid_parameter;
    std::lock_guard<std::mutex> guard(d->lock);
    header->flags |= os_wave_prepared;
    return os_wave_ok;
}

uint32_t os_wave_out_unprepare(os_wave_out device, os_wave_header* header, uint32_t header_size) {
    sdl_wave_device* d = sdl_wave_find(device);
    if (!d) return os_wave_invalid_handle;
    if (!core_wave_header_given(header, header_size)) return os_wave_invalid_parameter;
    std::lock_guard<std::mutex> guard(d->lock);
    return core_wave_unprepare(header);
}

uint32_t os_wave_out_write(os_wave_out device, os_wave_header* header, uint32_t header_size) {
    sdl_wave_device* d = sdl_wave_find(device);
    if (!d) return os_wave_invalid_handle;
    if (!core_wave_header_given(header, header_size)) return os_wave_invalid_parameter;
    std::lock_guard<std::mutex> guard(d->lock);
    if (d->closing) return os_wave_invalid_handle;
    return core_wave_enqueue(&d->queue_head, &d->queue_tail, header);
}

uint32_t os_wave_out_pause(os_wave_out device) {
    sdl_wave_device* d = sdl_wave_find(device);
    if (!d) return os_wave_invalid_handle;
    std::lock_guard<std::mutex> guard(d->lock);
    d->paused = true;
    return os_wave_ok;
}

uint32_t os_wave_out_restart(os_wave_out device) {
    sdl_wave_device* d = sdl_wave_find(device);
    if (!d) return os_wave_invalid_handle;
    std::lock_guard<std::mutex> guard(d->lock);
    d->paused = false;
    return os_wave_ok;
}

uint32_t os_wave_out_reset(os_wave_out device) {
    sdl_wave_device* d = sdl_wave_find(device);
    if (!d) return os_wave_invalid_handle;
    // Waiting for our own completions from within one would never end.
    if (sdl_on_notifier(d)) return os_wave_handle_busy;
    std::unique_lock<std::mutex> guard(d->lock);
    while (os_wave_header* h = d->queue_head) {
        d->queue_head = h->link;
        core_wave_append(&d->done_head, &d->done_tail, h);
        ++d->handed_over;
    }
    d->queue_tail = nullptr;
    d->played = 0;
    const uint64_t all = d->handed_over;
    d->wake.notify_one();
    d->delivered.wait(guard, [d, all] { return d->announced >= all; });
    return os_wave_ok;
}

uint32_t os_wave_out_close(os_wave_out device) {
    sdl_wave_device* d = sdl_wave_find(device);
    if (!d) return os_wave_invalid_handle;
    if (sdl_on_notifier(d)) return os_wave_handle_busy;
    {
        std::lock_guard<std::mutex> guard(d->lock);
        if (d->queue_head) return os_wave_still_playing;
        d->closing = true; // no more writes
    }
    sdl_wave_release(d);
    return os_wave_ok;
}

void sdl_audio_finish() {
    for (int i = 0; i < sdl_max_wave_devices; ++i) {
        sdl_wave_device& d = sdl_wave_devices[i];
        const uint32_t generation = d.generation.load();
        if (generation == 0) continue;
        // Left open by its owner: every buffer goes back before the device.
        os_wave_out_reset(core_wave_handle(i, generation));
        {
            std::lock_guard<std::mutex> guard(d.lock);
            d.closing = true;
        }
        sdl_wave_release(&d);
    }
    if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void sdl_audio_abandon() {
    for (int i = 0; i < sdl_max_wave_devices; ++i) {
        sdl_wave_device& d = sdl_wave_devices[i];
        if (d.generation.load() == 0) continue;
        {
            // What is queued or done is dropped: its owner hears no more of it.
            std::lock_guard<std::mutex> guard(d.lock);
            d.closing = true;
            d.abandoned = true;
            d.queue_head = d.queue_tail = d.done_head = d.done_tail = nullptr;
            d.played = 0;
        }
        d.wake.notify_one();
        // SDL's own audio thread stops mixing from the slot (after SDL_Quit it
        // has gone already).
        if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_CloseAudioDevice(d.id);
        // A completion under way returns first. Ending from within one (it
        // called exit()), the thread is this one and ends with the process.
        if (d.notifier.joinable()) {
            if (sdl_on_notifier(&d))
                d.notifier.detach();
            else
                d.notifier.join();
        }
        d.generation.store(0, std::memory_order_release);
    }
}
