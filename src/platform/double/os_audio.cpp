// The double's sound device: one device at a time, its queue kept in the
// headers' link fields as the core's device keeps it (core/wave_buffers.h),
// completions run with no lock held so that they may call back in.
#include "platform/os_audio.h"

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/core/wave_buffers.h"
#include "platform/double/double_internal.h"
#include "platform/double/os_double_audio.h"

os_double_audio_script os_double_audio;

namespace {

struct double_audio_device {
    std::mutex lock;                   // everything here, and the script
    std::condition_variable wake;      // the playing thread: work, or stop
    std::condition_variable delivered; // a reset or close: the thread's completion returned
    std::vector<std::string> log;
    std::vector<uint8_t> played;
    os_double_audio_state now;
    uintptr_t next_handle = 1;
    os_wave_callback callback = nullptr;
    uintptr_t instance = 0;
    os_wave_header* head = nullptr;
    os_wave_header* tail = nullptr;
    os_wave_header* done_head = nullptr; // handed back by a reset, for the thread
    os_wave_header* done_tail = nullptr;
    std::thread player;
    bool player_running = false;
    bool player_stop = false;
    bool delivering = false; // the thread is in a completion
    bool closing = false;    // a close waits for that completion
};

double_audio_device audio;

std::string audio_handle(os_wave_out device) {
    return std::to_string(uintptr_t(device));
}

// The texts are made only when they are kept: unlogged calls allocate nothing.
void audio_log_device(const char* call, os_wave_out device) {
    if (os_double_audio.log_calls)
        audio.log.push_back(std::string(call) + " h=" + audio_handle(device));
}

void audio_log_header(const char* call, os_wave_out device, const os_wave_header* h) {
    if (!os_double_audio.log_calls) return;
    audio.log.push_back(std::string(call) + " h=" + audio_handle(device) +
                        " header=" + double_hex(uintptr_t(h)) +
                        " length=" + (h ? std::to_string(h->length) : "-"));
}

// Under the lock: a call for the open device, or a stale one.
bool audio_current(os_wave_out device) {
    if (device != os_wave_out{} && device == audio.now.device && !audio.closing) return true;
    ++audio.now.stale_calls;
    return false;
}

uint32_t audio_scripted(std::deque<uint32_t>* results) {
    if (results->empty()) return os_wave_ok;
    const uint32_t r = results->front();
    results->pop_front();
    return r;
}

// Under the lock: the head of the queue is played; its completion is the
// caller's to run.
os_wave_header* audio_play_head() {
    os_wave_header* h = core_wave_pop(&audio.head, &audio.tail);
    --audio.now.queued;
    ++audio.now.played_buffers;
    if (os_double_audio.keep_played && h->data)
        audio.played.insert(audio.played.end(), h->data, h->data + h->length);
    h->flags = (h->flags & ~os_wave_in_queue) | os_wave_done;
    return h;
}

void audio_hand_back(os_wave_header* h) {
    h->flags = (h->flags & ~os_wave_in_queue) | os_wave_done;
    --audio.now.queued;
}

void audio_complete(os_wave_out device, os_wave_callback callback, uintptr_t instance,
                    os_wave_header* h) {
    callback(device, os_wom_done, instance, uintptr_t(h), 0);
}

void audio_player() {
    std::unique_lock<std::mutex> guard(audio.lock);
    for (;;) {
        audio.wake.wait(guard, [] {
            return audio.player_stop || audio.done_head || (audio.head && !audio.now.paused);
        });
        if (audio.player_stop) break;
        os_wave_header* h =
            audio.done_head ? core_wave_pop(&audio.done_head, &audio.done_tail) : audio_play_head();
        const os_wave_out device = audio.now.device;
        const os_wave_callback callback = audio.callback;
        const uintptr_t instance = audio.instance;
        audio.delivering = true;
        guard.unlock();
        audio_complete(device, callback, instance, h);
        guard.lock();
        audio.delivering = false;
        audio.delivered.notify_all();
    }
}

bool audio_on_player() {
    return audio.player_running && std::this_thread::get_id() == audio.player.get_id();
}

} // namespace

void os_double_audio_reset() {
    os_double_audio_stop_thread();
    std::lock_guard<std::mutex> guard(audio.lock);
    os_double_audio = os_double_audio_script{};
    audio.log.clear();
    audio.played.clear();
    audio.now = os_double_audio_state{};
    audio.next_handle = 1;
    audio.callback = nullptr;
    audio.instance = 0;
    audio.head = audio.tail = audio.done_head = audio.done_tail = nullptr;
}

std::vector<std::string> os_double_audio_calls() {
    std::lock_guard<std::mutex> guard(audio.lock);
    return audio.log;
}

os_double_audio_state os_double_audio_now() {
    std::lock_guard<std::mutex> guard(audio.lock);
    return audio.now;
}

std::vector<uint8_t> os_double_audio_played() {
    std::lock_guard<std::mutex> guard(audio.lock);
    return audio.played;
}

void os_double_audio_forget_played() {
    std::lock_guard<std::mutex> guard(audio.lock);
    audio.played.clear();
}

int os_double_audio_play(int buffers) {
    int done = 0;
    while (done < buffers) {
        std::unique_lock<std::mutex> guard(audio.lock);
        if (audio.now.paused || !audio.head) break;
        os_wave_header* h = audio_play_head();
        const os_wave_out device = audio.now.device;
        const os_wave_callback callback = audio.callback;
        const uintptr_t instance = audio.instance;
        guard.unlock();
        audio_complete(device, callback, instance, h);
        ++done;
    }
    return done;
}

void os_double_audio_start_thread() {
    std::lock_guard<std::mutex> guard(audio.lock);
    if (audio.player_running) return;
    audio.player_stop = false;
    audio.player_running = true;
    audio.player = std::thread(audio_player);
}

void os_double_audio_stop_thread() {
    {
        std::lock_guard<std::mutex> guard(audio.lock);
        if (!audio.player_running) return;
        audio.player_stop = true;
    }
    audio.wake.notify_all();
    audio.player.join();
    std::lock_guard<std::mutex> guard(audio.lock);
    audio.player_running = false;
}

uint32_t os_wave_out_open(os_wave_out* device, const os_wave_format* format,
                          os_wave_callback callback, uintptr_t instance) {
    std::unique_lock<std::mutex> guard(audio.lock);
    std::string bytes;
    if (format) {
        const auto* p = reinterpret_cast<const uint8_t*>(format);
        const size_t n = sizeof(os_wave_format) + format->extra_size;
        for (size_t i = 0; i < n; ++i) {
            char two[3];
            std::snprintf(two, sizeof two, "%02x", p[i]);
            bytes += two;
        }
    }
    if (os_double_audio.log_calls) audio.log.push_back("wave_open format=" + bytes);
    if (!device || !format || !callback) return os_wave_invalid_parameter;
    if (os_double_audio.open_result != os_wave_ok) return os_double_audio.open_result;
    if (audio.now.device != os_wave_out{}) return os_wave_allocated;
    const os_wave_out handle = os_wave_out(audio.next_handle++);
    audio.now.device = audio.now.last_device = handle;
    ++audio.now.opened;
    audio.now.paused = false;
    audio.callback = callback;
    audio.instance = instance;
    *device = handle;
    guard.unlock();
    callback(handle, os_wom_open, instance, 0, 0);
    return os_wave_ok;
}

uint32_t os_wave_out_prepare(os_wave_out device, os_wave_header* header, uint32_t header_size) {
    std::lock_guard<std::mutex> guard(audio.lock);
    audio_log_header("wave_prepare", device, header);
    if (!audio_current(device)) return os_wave_invalid_handle;
    if (!header || header_size < sizeof(os_wave_header)) return os_wave_invalid_parameter;
    if (const uint32_t r = audio_scripted(&os_double_audio.prepare_results)) return r;
    header->flags |= os_wave_prepared;
    return os_wave_ok;
}

uint32_t os_wave_out_unprepare(os_wave_out device, os_wave_header* header, uint32_t header_size) {
    std::lock_guard<std::mutex> guard(audio.lock);
    audio_log_header("wave_unprepare", device, header);
    if (!audio_current(device)) return os_wave_invalid_handle;
    if (!header || header_size < sizeof(os_wave_header)) return os_wave_invalid_parameter;
    if (header->flags & os_wave_in_queue) return os_wave_still_playing;
    if (const uint32_t r = audio_scripted(&os_double_audio.unprepare_results)) return r;
    header->flags &= ~os_wave_prepared;
    return os_wave_ok;
}

uint32_t os_wave_out_write(os_wave_out device, os_wave_header* header, uint32_t header_size) {
    std::lock_guard<std::mutex> guard(audio.lock);
    audio_log_header("wave_write", device, header);
    if (!audio_current(device)) return os_wave_invalid_handle;
    if (!header || header_size < sizeof(os_wave_header)) return os_wave_invalid_parameter;
    if (!(header->flags & os_wave_prepared)) return os_wave_unprepared;
    if (header->flags & os_wave_in_queue) return os_wave_still_playing;
    if (const uint32_t r = audio_scripted(&os_double_audio.write_results)) return r;
    header->flags = (header->flags & ~os_wave_done) | os_wave_in_queue;
    core_wave_append(&audio.head, &audio.tail, header);
    ++audio.now.queued;
    audio.wake.notify_all();
    return os_wave_ok;
}

uint32_t os_wave_out_pause(os_wave_out device) {
    std::lock_guard<std::mutex> guard(audio.lock);
    audio_log_device("wave_pause", device);
    if (!audio_current(device)) return os_wave_invalid_handle;
    if (os_double_audio.pause_result != os_wave_ok) return os_double_audio.pause_result;
    audio.now.paused = true;
    return os_wave_ok;
}

uint32_t os_wave_out_restart(os_wave_out device) {
    std::lock_guard<std::mutex> guard(audio.lock);
    audio_log_device("wave_restart", device);
    if (!audio_current(device)) return os_wave_invalid_handle;
    if (os_double_audio.restart_result != os_wave_ok) return os_double_audio.restart_result;
    audio.now.paused = false;
    audio.wake.notify_all();
    return os_wave_ok;
}

uint32_t os_wave_out_reset(os_wave_out device) {
    std::unique_lock<std::mutex> guard(audio.lock);
    audio_log_device("wave_reset", device);
    if (!audio_current(device)) return os_wave_invalid_handle;
    if (audio_on_player()) return os_wave_handle_busy;
    if (os_double_audio.reset_completes_on_caller || !audio.player_running) {
        // Every header handed back at once, then their completions here.
        os_wave_header* list = audio.head;
        for (os_wave_header* h = list; h; h = h->link) audio_hand_back(h);
        audio.head = audio.tail = nullptr;
        const os_wave_callback callback = audio.callback;
        const uintptr_t instance = audio.instance;
        guard.unlock();
        while (list) {
            os_wave_header* h = list;
            list = h->link;
            h->link = nullptr;
            audio_complete(device, callback, instance, h);
        }
        return os_wave_ok;
    }
    while (audio.head) {
        os_wave_header* h = core_wave_pop(&audio.head, &audio.tail);
        audio_hand_back(h);
        core_wave_append(&audio.done_head, &audio.done_tail, h);
    }
    audio.wake.notify_all();
    audio.delivered.wait(guard, [] { return !audio.done_head && !audio.delivering; });
    return os_wave_ok;
}

uint32_t os_wave_out_close(os_wave_out device) {
    std::unique_lock<std::mutex> guard(audio.lock);
    audio_log_device("wave_close", device);
    if (!audio_current(device)) return os_wave_invalid_handle;
    if (audio_on_player()) return os_wave_handle_busy;
    if (audio.head) return os_wave_still_playing;
    // A completion under way on the playing thread ends first, as the device
    // contract has it; whatever it still does with the device meanwhile
    // counts as a stale call, for its owner had begun to close it.
    audio.closing = true;
    if (audio.delivering) ++audio.now.closes_during_completion;
    audio.delivered.wait(guard, [] { return !audio.done_head && !audio.delivering; });
    audio.closing = false;
    audio.now.device = os_wave_out{};
    ++audio.now.closed;
    audio.now.paused = false;
    const os_wave_callback callback = audio.callback;
    const uintptr_t instance = audio.instance;
    audio.callback = nullptr;
    guard.unlock();
    callback(device, os_wom_close, instance, 0, 0);
    return os_wave_ok;
}

uint32_t os_wave_out_error_text(uint32_t error, char* text, uint32_t size) {
    {
        std::lock_guard<std::mutex> guard(audio.lock);
        if (os_double_audio.log_calls)
            audio.log.push_back("wave_error_text code=" + std::to_string(error) +
                                " size=" + std::to_string(size));
    }
    if (!text || size == 0) return os_wave_invalid_parameter;
    char own[64];
    std::snprintf(own, sizeof own, "device text for error %u", error);
    std::snprintf(text, size, "%s", own);
    return os_wave_ok;
}
