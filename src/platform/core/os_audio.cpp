// The sound device for the backends whose system has no wave output of its
// own (SDL, the page): handles, the caller's headers, the queue, pause, reset
// and close, and the completions, over the backend's sink (wave_driver.h).
//
// Threaded (SDL): the sink's thread copies the queued buffers out back to
// back (core_wave_fill) and hands each finished one to a notification thread
// of the device's own, which marks it done and runs the completion routine.
// The routine may take its time there and queue the buffer again; the samples
// keep flowing meanwhile.
//
// Between frames (the page): the sink plays copies on its own thread and the
// completions run on the caller's, in core_wave_deliver while it waits for a
// frame, and within a reset or a close.
#include "platform/os_audio.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform/core/wave_buffers.h"
#include "platform/core/wave_driver.h"

namespace {

struct core_wave_device {
    // 0 while the slot is free; part of the handle, so that the handle of a
    // closed device never reaches the next one in the slot.
    std::atomic<uint32_t> generation;
    os_wave_callback callback;
    uintptr_t instance;
    std::thread notifier; // threaded only
    std::atomic<std::thread::id> notifier_id;

    std::mutex lock;                   // everything below
    std::condition_variable wake;      // the notifier: a buffer is done, or closing
    std::condition_variable delivered; // a reset: its completions have run
    os_wave_header* queue_head;        // playing first
    os_wave_header* queue_tail;
    uint32_t played; // bytes of queue_head already out (a pulling sink)
    os_wave_header* done_head;
    os_wave_header* done_tail;
    uint64_t handed_over; // buffers put on the done list, ever
    uint64_t announced;   // of these, whose completion has returned
    bool opened;          // the sink is open: the notifier may begin
    bool open_pending;    // os_wom_open not yet delivered (between frames)
    bool paused;
    bool closing;
    bool abandoned; // ended by core_wave_abandon: no completion runs any more
};

struct core_wave_table {
    core_wave_device devices[core_max_wave_devices];
    // A device still open at exit (its owner never closed it) ends here, before
    // its members go: destroying a running thread aborts the process, and
    // destroying the condition variable that its thread waits on never returns.
    ~core_wave_table() { core_wave_abandon(); }
};

core_wave_table core_wave_slots;
core_wave_device* const core_wave_devices = core_wave_slots.devices;
uint32_t core_wave_generation = 0;
// Between frames: a completion is running on this thread.
bool core_wave_delivering = false;

int core_wave_find(os_wave_out device) {
    uint32_t given = 0;
    const int index = core_wave_slot(device, core_max_wave_devices, &given);
    if (index < 0) return -1;
    const uint32_t generation = core_wave_devices[index].generation.load(std::memory_order_acquire);
    return generation != 0 && generation == given ? index : -1;
}

// Under the lock: the head of the queue is played out; its completion is due.
void core_wave_hand_over(core_wave_device& d) {
    os_wave_header* h = core_wave_pop(&d.queue_head, &d.queue_tail);
    d.played = 0;
    core_wave_append(&d.done_head, &d.done_tail, h);
    ++d.handed_over;
}

// Under the lock: the whole queue handed back as played, in queue order.
void core_wave_hand_back_all(core_wave_device& d) {
    while (d.queue_head) core_wave_hand_over(d);
}

void core_wave_notify(int slot, os_wave_out handle) {
    core_wave_device* d = &core_wave_devices[slot];
    wave_driver_notifier_started(slot);
    {
        // Started before the sink, which may then fail to open.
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

bool core_wave_on_notifier(const core_wave_device* d) {
    return std::this_thread::get_id() == d->notifier_id.load();
}

// Reset and close wait for the completions; from within one they never would.
bool core_wave_in_completion(const core_wave_device* d) {
    return wave_driver_threaded() ? core_wave_on_notifier(d) : core_wave_delivering;
}

// Between frames: slot `slot`'s completions that are due, in order.
void core_wave_deliver_slot(int slot) {
    core_wave_device& d = core_wave_devices[slot];
    const os_wave_out handle = core_wave_handle(slot, d.generation.load());
    if (d.open_pending) {
        d.open_pending = false;
        d.callback(handle, os_wom_open, d.instance, 0, 0);
    }
    while (d.generation.load() != 0) {
        std::unique_lock<std::mutex> guard(d.lock);
        if (!d.done_head) {
            os_wave_header* h = wave_driver_take_played(slot);
            // Played out in queue order: it is the head (one a reset has
            // handed back already is not).
            if (!h || h != d.queue_head) break;
            core_wave_hand_over(d);
        }
        os_wave_header* h = core_wave_take_done(&d.done_head, &d.done_tail);
        guard.unlock();
        d.callback(handle, os_wom_done, d.instance, uintptr_t(h), 0);
        guard.lock();
        ++d.announced;
    }
}

// Between frames, with `closing` set and the queue empty: the close's own
// notifications, the device gone first so that they cannot reach it.
void core_wave_release_here(int slot) {
    core_wave_device& d = core_wave_devices[slot];
    const os_wave_out handle = core_wave_handle(slot, d.generation.load());
    const os_wave_callback callback = d.callback;
    const uintptr_t instance = d.instance;
    const bool open_pending = d.open_pending;
    const bool tell = !d.abandoned;
    d.generation.store(0, std::memory_order_release);
    d.callback = nullptr;
    d.open_pending = false;
    if (!tell) return;
    if (open_pending) callback(handle, os_wom_open, instance, 0, 0);
    callback(handle, os_wom_close, instance, 0, 0);
}

// With `closing` set and the queue empty: the sink ends, the last completions
// run, then the device is gone.
void core_wave_release(int slot) {
    core_wave_device& d = core_wave_devices[slot];
    if (!wave_driver_threaded()) {
        wave_driver_close(slot);
        core_wave_release_here(slot);
        return;
    }
    d.wake.notify_one();
    wave_driver_close(slot);
    d.notifier.join();
    d.generation.store(0, std::memory_order_release);
}

} // namespace

void core_wave_fill(int slot, uint8_t* out, uint32_t length, uint8_t silence) {
    core_wave_device& d = core_wave_devices[slot];
    std::lock_guard<std::mutex> guard(d.lock);
    bool finished = false;
    while (length > 0 && !d.paused && d.queue_head) {
        const os_wave_header* h = d.queue_head;
        const uint32_t left = h->length - d.played;
        const uint32_t n = left < length ? left : length;
        if (n > 0) std::memcpy(out, h->data + d.played, n);
        out += n;
        length -= n;
        d.played += n;
        if (d.played == h->length) {
            core_wave_hand_over(d);
            finished = true;
        }
    }
    if (length > 0) std::memset(out, silence, length);
    if (finished) d.wake.notify_one();
}

void core_wave_deliver() {
    // A completion routine's own calls never deliver again.
    if (core_wave_delivering) return;
    core_wave_delivering = true;
    for (int i = 0; i < core_max_wave_devices; ++i)
        if (core_wave_devices[i].generation.load() != 0) core_wave_deliver_slot(i);
    core_wave_delivering = false;
}

uint32_t os_wave_out_open(os_wave_out* device, const os_wave_format* format,
                          os_wave_callback callback, uintptr_t instance) {
    if (!device || !format || !callback) return os_wave_invalid_parameter;
    uint32_t lowest = 0, highest = 0;
    wave_driver_rates(&lowest, &highest);
    if (!core_wave_format_playable(*format, lowest, highest)) return os_wave_bad_format;
    int index = 0;
    while (index < core_max_wave_devices && core_wave_devices[index].generation.load() != 0)
        ++index;
    if (index == core_max_wave_devices) return os_wave_allocated;

    core_wave_device& d = core_wave_devices[index];
    const bool threaded = wave_driver_threaded();
    // Until the handle is out no one touches the slot but this thread and the
    // notifier, which waits for `opened` or `closing`.
    d.callback = callback;
    d.instance = instance;
    d.queue_head = d.queue_tail = d.done_head = d.done_tail = nullptr;
    d.played = 0;
    d.handed_over = d.announced = 0;
    d.opened = false;
    d.open_pending = false;
    d.paused = false;
    d.closing = false;
    d.abandoned = false;
    const uint32_t generation = core_wave_generation % 0xFFFFFF + 1;
    const os_wave_out handle = core_wave_handle(index, generation);
    if (threaded) {
        // The notifier first: a thread that cannot start (no memory, too many
        // threads) fails the open before the sink is there to be undone.
        try {
            d.notifier = std::thread(core_wave_notify, index, handle);
        } catch (const std::system_error&) {
            return os_wave_no_memory;
        } catch (const std::bad_alloc&) {
            return os_wave_no_memory;
        }
        d.notifier_id = d.notifier.get_id();
    }
    if (const uint32_t r = wave_driver_open(index, *format); r != os_wave_ok) {
        if (threaded) {
            {
                std::lock_guard<std::mutex> guard(d.lock);
                d.closing = true;
            }
            d.wake.notify_one();
            d.notifier.join();
        }
        d.callback = nullptr;
        return r;
    }
    core_wave_generation = generation;
    d.generation.store(generation, std::memory_order_release);
    {
        std::lock_guard<std::mutex> guard(d.lock);
        d.opened = true;
        d.open_pending = !threaded;
    }
    d.wake.notify_one();
    wave_driver_play(index);
    *device = handle;
    return os_wave_ok;
}

uint32_t os_wave_out_prepare(os_wave_out device, os_wave_header* header, uint32_t header_size) {
    const int i = core_wave_find(device);
    if (i < 0) return os_wave_invalid_handle;
    if (!core_wave_header_given(header, header_size)) return os_wave_invalid_parameter;
    std::lock_guard<std::mutex> guard(core_wave_devices[i].lock);
    header->flags |= os_wave_prepared;
    return os_wave_ok;
}

uint32_t os_wave_out_unprepare(os_wave_out device, os_wave_header* header, uint32_t header_size) {
    const int i = core_wave_find(device);
    if (i < 0) return os_wave_invalid_handle;
    if (!core_wave_header_given(header, header_size)) return os_wave_invalid_parameter;
    std::lock_guard<std::mutex> guard(core_wave_devices[i].lock);
    return core_wave_unprepare(header);
}

uint32_t os_wave_out_write(os_wave_out device, os_wave_header* header, uint32_t header_size) {
    const int i = core_wave_find(device);
    if (i < 0) return os_wave_invalid_handle;
    if (!core_wave_header_given(header, header_size)) return os_wave_invalid_parameter;
    core_wave_device& d = core_wave_devices[i];
    std::lock_guard<std::mutex> guard(d.lock);
    if (d.closing) return os_wave_invalid_handle;
    if (const uint32_t r = core_wave_enqueue(&d.queue_head, &d.queue_tail, header); r != os_wave_ok)
        return r;
    wave_driver_queued(i, header);
    return os_wave_ok;
}

namespace {

uint32_t core_wave_set_paused(os_wave_out device, bool paused) {
    const int i = core_wave_find(device);
    if (i < 0) return os_wave_invalid_handle;
    core_wave_device& d = core_wave_devices[i];
    std::lock_guard<std::mutex> guard(d.lock);
    d.paused = paused;
    wave_driver_pause(i, paused);
    return os_wave_ok;
}

} // namespace

uint32_t os_wave_out_pause(os_wave_out device) {
    return core_wave_set_paused(device, true);
}

uint32_t os_wave_out_restart(os_wave_out device) {
    return core_wave_set_paused(device, false);
}

// Threaded, the completions of a reset run on the device's thread while it
// waits; between frames, on the caller's before it returns.
uint32_t os_wave_out_reset(os_wave_out device) {
    const int i = core_wave_find(device);
    if (i < 0) return os_wave_invalid_handle;
    core_wave_device& d = core_wave_devices[i];
    if (core_wave_in_completion(&d)) return os_wave_handle_busy;
    std::unique_lock<std::mutex> guard(d.lock);
    core_wave_hand_back_all(d);
    wave_driver_flush(i);
    if (!wave_driver_threaded()) {
        guard.unlock();
        core_wave_delivering = true;
        core_wave_deliver_slot(i);
        core_wave_delivering = false;
        return os_wave_ok;
    }
    const uint64_t all = d.handed_over;
    d.wake.notify_one();
    d.delivered.wait(guard, [&d, all] { return d.announced >= all; });
    return os_wave_ok;
}

uint32_t os_wave_out_close(os_wave_out device) {
    const int i = core_wave_find(device);
    if (i < 0) return os_wave_invalid_handle;
    core_wave_device& d = core_wave_devices[i];
    if (core_wave_in_completion(&d)) return os_wave_handle_busy;
    {
        std::lock_guard<std::mutex> guard(d.lock);
        if (d.queue_head) return os_wave_still_playing;
        d.closing = true; // no more writes
    }
    core_wave_release(i);
    return os_wave_ok;
}

void core_wave_finish() {
    for (int i = 0; i < core_max_wave_devices; ++i) {
        core_wave_device& d = core_wave_devices[i];
        const uint32_t generation = d.generation.load();
        if (generation == 0) continue;
        // Left open by its owner: every buffer goes back before the device.
        os_wave_out_reset(core_wave_handle(i, generation));
        {
            std::lock_guard<std::mutex> guard(d.lock);
            d.closing = true;
        }
        core_wave_release(i);
    }
}

void core_wave_abandon() {
    for (int i = 0; i < core_max_wave_devices; ++i) {
        core_wave_device& d = core_wave_devices[i];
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
        // The sink stops moving samples from the slot.
        wave_driver_close(i);
        if (!wave_driver_threaded()) {
            core_wave_release_here(i);
            continue;
        }
        // A completion under way returns first. Ending from within one (it
        // called exit()), the thread is this one and ends with the process.
        if (d.notifier.joinable()) {
            if (core_wave_on_notifier(&d))
                d.notifier.detach();
            else
                d.notifier.join();
        }
        d.generation.store(0, std::memory_order_release);
    }
    wave_driver_settle();
}
