// The sound device's contract (platform/os_audio.h), written once as a table
// of cases and run against every backend that can run it here: the double
// (its playing thread), SDL (its disk driver) and the web page (in the
// browser, tests/web). No test framework: a case answers "" when the device
// kept the contract, else what it did instead. Completions may come on any
// thread, or on the caller's between its waits (the page): the backend's
// `wait` lets the device work until what the case waits for has come.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/os_audio.h"

struct wave_contract_env {
    // Lets the device work until done() holds or `seconds` have passed;
    // false when they passed.
    bool (*wait)(bool (*done)(), double seconds);
};

namespace wave_contract {

inline const os_wave_format stereo_16 = {os_wave_format_pcm, 2, 44100, 176400, 4, 16, 0};

struct seen {
    uint32_t message;
    os_wave_header* header;
    uint32_t flags;
};

// What the completion routine saw, and what it does with a finished buffer.
struct log {
    std::mutex lock;
    std::vector<seen> calls;
    int requeue_left = 0; // a finished buffer goes back into the queue this often
};
inline log the_log;

inline void routine(os_wave_out device, uint32_t message, uintptr_t instance, uintptr_t param1,
                    uintptr_t) {
    auto* h = reinterpret_cast<os_wave_header*>(param1);
    bool requeue = false;
    {
        std::lock_guard<std::mutex> guard(the_log.lock);
        the_log.calls.push_back({message, h, h ? h->flags : 0});
        if (instance != 77) the_log.calls.push_back({0xBAD, nullptr, uint32_t(instance)});
        if (message == os_wom_done && the_log.requeue_left > 0) {
            --the_log.requeue_left;
            requeue = true;
        }
    }
    if (requeue) {
        os_wave_out_unprepare(device, h, sizeof *h);
        os_wave_out_prepare(device, h, sizeof *h);
        os_wave_out_write(device, h, sizeof *h);
    }
}

inline size_t count(uint32_t message) {
    std::lock_guard<std::mutex> guard(the_log.lock);
    size_t n = 0;
    for (const seen& s : the_log.calls) n += s.message == message;
    return n;
}

inline std::vector<seen> calls() {
    std::lock_guard<std::mutex> guard(the_log.lock);
    return the_log.calls;
}

// A buffer of frames that silence cannot be taken for.
struct buffer {
    std::vector<int16_t> samples;
    os_wave_header header{};
    explicit buffer(int frames, int first = 0) {
        for (int i = 0; i < frames; ++i) {
            samples.push_back(int16_t(1 + (first + i) % 30000));
            samples.push_back(int16_t(-1 - (first + i) % 30000));
        }
        header.data = reinterpret_cast<char*>(samples.data());
        header.length = uint32_t(samples.size() * 2);
    }
};

inline std::string queue(os_wave_out device, buffer& b) {
    if (os_wave_out_prepare(device, &b.header, sizeof b.header) != os_wave_ok)
        return "prepare failed";
    if (os_wave_out_write(device, &b.header, sizeof b.header) != os_wave_ok) return "write failed";
    return "";
}

inline std::string open(os_wave_out* device) {
    {
        std::lock_guard<std::mutex> guard(the_log.lock);
        the_log.calls.clear();
        the_log.requeue_left = 0;
    }
    const uint32_t r = os_wave_out_open(device, &stereo_16, routine, 77);
    return r == os_wave_ok ? "" : "open failed: " + std::to_string(r);
}

// Every completion after the open's, as headers, in order.
inline std::vector<os_wave_header*> done_headers() {
    std::vector<os_wave_header*> out;
    for (const seen& s : calls())
        if (s.message == os_wom_done) out.push_back(s.header);
    return out;
}

inline std::string done_in_order_then_closed(const wave_contract_env& env) {
    os_wave_out device{};
    if (std::string why = open(&device); !why.empty()) return why;
    buffer a(2048, 0), b(1024, 2048), c(4096, 3072);
    for (buffer* x : {&a, &b, &c})
        if (std::string why = queue(device, *x); !why.empty()) return why;
    if (!(a.header.flags & os_wave_in_queue)) return "a queued header is not marked in the queue";
    if (!env.wait([] { return count(os_wom_done) >= 3; }, 10)) return "not every buffer came back";
    if (done_headers() != std::vector<os_wave_header*>{&a.header, &b.header, &c.header})
        return "the buffers came back out of order";
    for (const seen& s : calls()) {
        if (s.message == 0xBAD) return "the routine got another instance value";
        if (s.message == os_wom_done &&
            (s.flags & (os_wave_done | os_wave_in_queue | os_wave_prepared)) !=
                (os_wave_done | os_wave_prepared))
            return "a finished header is not marked done (and out of the queue) by its completion";
    }
    if (calls().front().message != os_wom_open) return "the open's completion did not come first";
    for (buffer* x : {&a, &b, &c})
        if (os_wave_out_unprepare(device, &x->header, sizeof x->header) != os_wave_ok)
            return "a finished header cannot be unprepared";
    if (os_wave_out_close(device) != os_wave_ok) return "close failed";
    env.wait([] { return count(os_wom_close) >= 1; }, 5);
    if (calls().back().message != os_wom_close) return "the close's completion did not come last";
    const size_t after_close = calls().size();
    env.wait([] { return false; }, 0.2);
    if (calls().size() != after_close) return "a completion came after the close";
    return "";
}

inline std::string a_completion_may_queue_its_buffer_again(const wave_contract_env& env) {
    os_wave_out device{};
    if (std::string why = open(&device); !why.empty()) return why;
    {
        std::lock_guard<std::mutex> guard(the_log.lock);
        the_log.requeue_left = 5;
    }
    buffer a(1024), b(1024, 1024);
    for (buffer* x : {&a, &b})
        if (std::string why = queue(device, *x); !why.empty()) return why;
    if (!env.wait([] { return count(os_wom_done) >= 7; }, 10))
        return "the buffers queued again from the completions did not all come back";
    os_wave_out_reset(device);
    os_wave_out_close(device);
    return "";
}

inline std::string pause_holds_and_restart_goes_on(const wave_contract_env& env) {
    os_wave_out device{};
    if (std::string why = open(&device); !why.empty()) return why;
    if (os_wave_out_pause(device) != os_wave_ok) return "pause before the first write failed";
    buffer a(1024);
    if (std::string why = queue(device, a); !why.empty()) return why;
    env.wait([] { return count(os_wom_done) >= 1; }, 0.5);
    if (count(os_wom_done) != 0) return "a paused device played a buffer";
    if (os_wave_out_restart(device) != os_wave_ok) return "restart failed";
    if (!env.wait([] { return count(os_wom_done) >= 1; }, 10)) return "restart did not go on";
    return os_wave_out_close(device) == os_wave_ok ? "" : "close failed";
}

inline std::string
reset_hands_back_in_order_and_close_needs_an_empty_queue(const wave_contract_env& env) {
    os_wave_out device{};
    if (std::string why = open(&device); !why.empty()) return why;
    os_wave_out_pause(device);
    buffer a(1024), b(1024, 1024), c(1024, 2048);
    for (buffer* x : {&a, &b, &c})
        if (std::string why = queue(device, *x); !why.empty()) return why;
    if (const uint32_t r = os_wave_out_close(device); r != os_wave_still_playing)
        return "close with buffers queued answered " + std::to_string(r) + ", not still playing";
    if (os_wave_out_unprepare(device, &b.header, sizeof b.header) != os_wave_still_playing)
        return "unprepare of a queued header did not answer still playing";
    if (os_wave_out_reset(device) != os_wave_ok) return "reset failed";
    if (!env.wait([] { return count(os_wom_done) >= 3; }, 10))
        return "reset did not hand every buffer back";
    if (done_headers() != std::vector<os_wave_header*>{&a.header, &b.header, &c.header})
        return "reset handed the buffers back out of queue order";
    for (buffer* x : {&a, &b, &c})
        if (x->header.flags & os_wave_in_queue) return "a handed-back header is still queued";
    if (os_wave_out_close(device) != os_wave_ok) return "close after the reset failed";
    env.wait([] { return count(os_wom_close) >= 1; }, 5);
    if (os_wave_out_write(device, &a.header, sizeof a.header) != os_wave_invalid_handle)
        return "a closed device took a write";
    return "";
}

inline std::string a_format_it_cannot_play_is_refused(const wave_contract_env&) {
    os_wave_out device{};
    os_wave_format odd = stereo_16;
    odd.format_tag = 0x55;
    if (os_wave_out_open(&device, &odd, routine, 77) != os_wave_bad_format)
        return "a format it cannot play was not refused as such";
    return device == os_wave_out{} ? "" : "a refused open changed the handle";
}

inline std::string headers_the_device_refuses(const wave_contract_env&) {
    os_wave_out device{};
    if (std::string why = open(&device); !why.empty()) return why;
    buffer a(1024);
    if (os_wave_out_write(device, &a.header, sizeof a.header) != os_wave_unprepared)
        return "an unprepared header was written";
    if (os_wave_out_unprepare(device, &a.header, sizeof a.header) != os_wave_ok)
        return "unpreparing a header never prepared is not ok";
    if (os_wave_out_write(os_wave_out{}, &a.header, sizeof a.header) != os_wave_invalid_handle)
        return "no device took a write";
    return os_wave_out_close(device) == os_wave_ok ? "" : "close failed";
}

inline std::string a_text_for_every_known_code_only(const wave_contract_env&) {
    char text[128];
    for (uint32_t code : {os_wave_ok, os_wave_error, os_wave_bad_device_id, os_wave_allocated,
                          os_wave_invalid_handle, os_wave_no_driver, os_wave_bad_format,
                          os_wave_still_playing, os_wave_unprepared})
        if (os_wave_out_error_text(code, text, sizeof text) != os_wave_ok || !text[0])
            return "no text for the known code " + std::to_string(code);
    if (os_wave_out_error_text(31, text, sizeof text) != os_wave_bad_error_number)
        return "a text for an unknown code";
    if (os_wave_out_error_text(os_wave_still_playing, text, 6) != os_wave_ok || text[5] != 0)
        return "a text not cut to the room given";
    return "";
}

} // namespace wave_contract

struct wave_contract_case {
    const char* name;
    std::string (*run)(const wave_contract_env&);
};

inline const wave_contract_case wave_contract_cases[] = {
    {"done_in_order_then_closed", wave_contract::done_in_order_then_closed},
    {"a_completion_may_queue_its_buffer_again",
     wave_contract::a_completion_may_queue_its_buffer_again},
    {"pause_holds_and_restart_goes_on", wave_contract::pause_holds_and_restart_goes_on},
    {"reset_hands_back_in_order_and_close_needs_an_empty_queue",
     wave_contract::reset_hands_back_in_order_and_close_needs_an_empty_queue},
    {"headers_the_device_refuses", wave_contract::headers_the_device_refuses},
    // Not of the double, which answers every open from its script and makes a
    // text up for every code.
    {"a_format_it_cannot_play_is_refused", wave_contract::a_format_it_cannot_play_is_refused},
    {"a_text_for_every_known_code_only", wave_contract::a_text_for_every_known_code_only},
};
