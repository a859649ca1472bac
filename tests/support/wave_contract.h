// The sound device's contract (platform/os_audio.h), written once as a table
// of cases and run against every backend that can run it here: the double
// (its playing thread), SDL (its disk driver), Win32 (over Wine's driver,
// which plays into a file) and the web page (in the browser, tests/web). No
// test framework: a case answers "" when the device kept the contract, else
// what it did instead. Completions may come on any thread, or on the
// caller's between its waits (the page): the backend's `wait` lets the
// device work until what the case waits for has come. Where the backend can
// hear what the device played, the cases check the sound too, sample for
// sample: buffers back to back, nothing lost, repeated or in between.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/os_audio.h"

struct wave_contract_env {
    // Lets the device work until done() holds or `seconds` have passed;
    // false when they passed.
    bool (*wait)(bool (*done)(), double seconds);
    // Everything the device played since its open (16-bit samples, silence
    // included), asked once it is closed; nullptr where it cannot be heard.
    std::vector<int16_t> (*played)() = nullptr;
    // Forgets what was played, before each case's open; may be nullptr.
    void (*forget_played)() = nullptr;
    // The completions come on a thread of the device's own; else on the
    // caller's, between its waits.
    bool own_thread = true;
    // A buffer takes its time to play (the double's thread plays at once), so
    // that a pause can come in the middle of one.
    bool paced = true;
    // What was played keeps the silence of a pause (Wine's driver writes only
    // what it plays).
    bool played_keeps_silence = true;
    // Whether this is the thread that moves the samples; nullptr where that
    // cannot be told.
    bool (*on_sample_thread)() = nullptr;
};

namespace wave_contract {

inline const os_wave_format stereo_16 = {os_wave_format_pcm, 2, 44100, 176400, 4, 16, 0};

struct seen {
    uint32_t message;
    os_wave_header* header;
    uint32_t flags;
    std::thread::id thread;
    bool on_sample_thread;
};

// What the completion routine saw, and what it does with a finished buffer.
struct log {
    std::mutex lock;
    std::vector<seen> calls;
    // Run for each os_wom_done on the routine's thread, outside the lock.
    void (*on_done)(os_wave_out, os_wave_header*) = nullptr;
    bool (*sample_thread)() = nullptr;
    std::atomic<int> inside{0}, most_inside{0};
};
inline log the_log;

inline void routine(os_wave_out device, uint32_t message, uintptr_t instance, uintptr_t param1,
                    uintptr_t) {
    const int now = ++the_log.inside;
    for (int most = the_log.most_inside; now > most;)
        if (the_log.most_inside.compare_exchange_weak(most, now)) break;
    auto* h = reinterpret_cast<os_wave_header*>(param1);
    {
        std::lock_guard<std::mutex> guard(the_log.lock);
        the_log.calls.push_back({message, h, h ? h->flags : 0, std::this_thread::get_id(),
                                 the_log.sample_thread && the_log.sample_thread()});
        if (instance != 77)
            the_log.calls.push_back({0xBAD, nullptr, uint32_t(instance), {}, false});
    }
    if (message == os_wom_done && the_log.on_done) the_log.on_done(device, h);
    --the_log.inside;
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

// Frames with no zero sample, numbered from `first`: silence cannot be taken
// for them, and each one says where it belongs.
inline std::vector<int16_t> tone(int frames, int first) {
    std::vector<int16_t> out;
    for (int i = 0; i < frames; ++i) {
        out.push_back(int16_t(1 + (first + i) % 30000));
        out.push_back(int16_t(-1 - (first + i) % 30000));
    }
    return out;
}

inline bool silent(const std::vector<int16_t>& s, size_t i) {
    return s[i] == 0 && s[i + 1] == 0;
}

// What was played from its first sound to its last.
inline std::vector<int16_t> heard(const std::vector<int16_t>& played) {
    size_t first = 0, last = played.size() & ~size_t(1);
    while (first < last && silent(played, first)) first += 2;
    while (last > first && silent(played, last - 2)) last -= 2;
    return {played.begin() + long(first), played.begin() + long(last)};
}

// Every frame that was not silence.
inline std::vector<int16_t> sounds(const std::vector<int16_t>& played) {
    std::vector<int16_t> out;
    for (size_t i = 0; i + 1 < played.size(); i += 2)
        if (!silent(played, i)) out.insert(out.end(), {played[i], played[i + 1]});
    return out;
}

// Where two runs of samples part, for the message.
inline std::string differs(const std::vector<int16_t>& got, const std::vector<int16_t>& want) {
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
    return "got " + std::to_string(got.size() / 2) + " frames for " +
           std::to_string(want.size() / 2) + ", the first difference at frame " +
           std::to_string(i / 2);
}

// The routine's own work: a busy wait, which holds on every backend (a page's
// thread cannot sleep).
inline void take_time(int milliseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < until) {
    }
}

// A buffer of tone(), its header pointing at it.
struct buffer {
    std::vector<int16_t> samples;
    os_wave_header header{};
    explicit buffer(int frames, int first = 0) : samples(tone(frames, first)) {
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

inline void forget(const wave_contract_env& env) {
    {
        std::lock_guard<std::mutex> guard(the_log.lock);
        the_log.calls.clear();
    }
    the_log.on_done = nullptr;
    the_log.sample_thread = env.on_sample_thread;
    the_log.most_inside = 0;
    if (env.forget_played) env.forget_played();
}

inline std::string open(const wave_contract_env& env, os_wave_out* device) {
    forget(env);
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

// What every case asks of the completions it saw: the instance value given to
// open, one at a time, and where they ran (but a reset's may run on the
// caller's thread, within the reset).
inline std::string completions_kept_their_rules(const wave_contract_env& env,
                                                bool where_they_ran = true) {
    if (the_log.most_inside != 1) return "two completions ran at once";
    std::thread::id done_thread{};
    for (const seen& s : calls()) {
        if (s.message == 0xBAD) return "the routine got another instance value";
        if (s.message != os_wom_done || !where_they_ran) continue;
        if (s.on_sample_thread) return "a completion ran on the thread that moves the samples";
        if (env.own_thread) {
            if (s.thread == std::this_thread::get_id())
                return "a completion ran on the caller's thread";
            if (done_thread != std::thread::id{} && s.thread != done_thread)
                return "the completions came on more than one thread";
            done_thread = s.thread;
        } else if (s.thread != std::this_thread::get_id()) {
            return "a completion ran on a thread of its own";
        }
    }
    return "";
}

inline std::string close(const wave_contract_env& env, os_wave_out device) {
    if (os_wave_out_close(device) != os_wave_ok) return "close failed";
    env.wait([] { return count(os_wom_close) >= 1; }, 5);
    if (calls().empty() || calls().back().message != os_wom_close)
        return "the close's completion did not come last";
    return "";
}

inline std::string buffers_play_in_order_back_to_back(const wave_contract_env& env) {
    os_wave_out device{};
    if (std::string why = open(env, &device); !why.empty()) return why;
    buffer a(3000, 0), b(5000, 3000), c(1234, 8000);
    for (buffer* x : {&a, &b, &c})
        if (std::string why = queue(device, *x); !why.empty()) return why;
    if (!env.wait([] { return count(os_wom_done) >= 3; }, 10)) return "not every buffer came back";
    if (done_headers() != std::vector<os_wave_header*>{&a.header, &b.header, &c.header})
        return "the buffers came back out of order";
    for (const seen& s : calls())
        if (s.message == os_wom_done &&
            (s.flags & (os_wave_done | os_wave_in_queue | os_wave_prepared)) !=
                (os_wave_done | os_wave_prepared))
            return "a finished header is not marked done (and out of the queue) by its completion";
    if (calls().front().message != os_wom_open) return "the open's completion did not come first";
    if (std::string why = completions_kept_their_rules(env); !why.empty()) return why;
    for (buffer* x : {&a, &b, &c})
        if (os_wave_out_unprepare(device, &x->header, sizeof x->header) != os_wave_ok)
            return "a finished header cannot be unprepared";
    if (std::string why = close(env, device); !why.empty()) return why;
    const size_t after_close = calls().size();
    env.wait([] { return false; }, 0.2);
    if (calls().size() != after_close) return "a completion came after the close";
    if (env.played) {
        const std::vector<int16_t> got = heard(env.played());
        if (got != tone(9234, 0))
            return "what was played is not the three buffers: " + differs(got, tone(9234, 0));
    }
    return "";
}

// Two buffers in turn, as the music player keeps them: each completion takes
// its time and queues its buffer again with the next samples while the other
// plays.
namespace turns {
inline constexpr int frames = 11025, buffers = 12;
inline buffer* pair[2];
inline int left, next_first;
inline void refill(os_wave_out device, os_wave_header* h) {
    take_time(10);
    if (--left < 0) return;
    buffer& b = *pair[h == &pair[0]->header ? 0 : 1];
    os_wave_out_unprepare(device, h, sizeof *h);
    const std::vector<int16_t> next = tone(frames, next_first);
    std::copy(next.begin(), next.end(), b.samples.begin()); // in place: the header points there
    next_first += frames;
    os_wave_out_prepare(device, h, sizeof *h);
    os_wave_out_write(device, h, sizeof *h);
}
} // namespace turns

inline std::string
completions_may_take_their_time_and_queue_their_buffer_again(const wave_contract_env& env) {
    os_wave_out device{};
    if (std::string why = open(env, &device); !why.empty()) return why;
    buffer a(turns::frames, 0), b(turns::frames, turns::frames);
    turns::pair[0] = &a;
    turns::pair[1] = &b;
    turns::left = turns::buffers - 2;
    turns::next_first = 2 * turns::frames;
    the_log.on_done = turns::refill;
    for (buffer* x : {&a, &b})
        if (std::string why = queue(device, *x); !why.empty()) return why;
    if (!env.wait([] { return count(os_wom_done) >= size_t(turns::buffers); }, 30))
        return "the buffers queued again from the completions did not all come back";
    std::vector<os_wave_header*> in_turn;
    for (int i = 0; i < turns::buffers; ++i) in_turn.push_back(i % 2 ? &b.header : &a.header);
    if (done_headers() != in_turn) return "the buffers did not come back in turn";
    if (std::string why = completions_kept_their_rules(env); !why.empty()) return why;
    if (std::string why = close(env, device); !why.empty()) return why;
    if (env.played) {
        const std::vector<int16_t> want = tone(turns::buffers * turns::frames, 0);
        const std::vector<int16_t> got = heard(env.played());
        if (got != want)
            return "the sound is not every buffer once, back to back: " + differs(got, want);
    }
    return "";
}

inline std::string pause_holds_and_restart_goes_on(const wave_contract_env& env) {
    os_wave_out device{};
    if (std::string why = open(env, &device); !why.empty()) return why;
    if (os_wave_out_pause(device) != os_wave_ok) return "pause before the first write failed";
    buffer a(88200); // two seconds
    if (std::string why = queue(device, a); !why.empty()) return why;
    env.wait([] { return count(os_wom_done) >= 1; }, 0.2);
    if (count(os_wom_done) != 0) return "a paused device played a buffer";
    if (os_wave_out_restart(device) != os_wave_ok) return "restart failed";
    if (env.paced) {
        env.wait([] { return false; }, 0.06);
        if (os_wave_out_pause(device) != os_wave_ok) return "pause in the middle failed";
        env.wait([] { return count(os_wom_done) >= 1; }, 0.2);
        if (count(os_wom_done) != 0) return "a buffer paused in its middle was finished";
        if (os_wave_out_restart(device) != os_wave_ok) return "the second restart failed";
    }
    if (!env.wait([] { return count(os_wom_done) >= 1; }, 20)) return "restart did not go on";
    if (std::string why = close(env, device); !why.empty()) return why;
    if (env.played) {
        const std::vector<int16_t> played = env.played();
        if (sounds(played) != a.samples)
            return "the buffer was not played all, once, in order: " +
                   differs(sounds(played), a.samples);
        if (env.paced && env.played_keeps_silence &&
            heard(played).size() < a.samples.size() + 2 * 1024)
            return "no silence where it was paused in the middle";
    }
    return "";
}

inline std::string
reset_hands_back_in_order_and_close_needs_an_empty_queue(const wave_contract_env& env) {
    os_wave_out device{};
    if (std::string why = open(env, &device); !why.empty()) return why;
    os_wave_out_pause(device);
    buffer a(1024), b(1024, 1024), c(1024, 2048);
    for (buffer* x : {&a, &b, &c})
        if (std::string why = queue(device, *x); !why.empty()) return why;
    // (Paused, nothing touches the queue: its headers may be looked at.)
    for (buffer* x : {&a, &b, &c})
        if (!(x->header.flags & os_wave_in_queue)) return "a queued header is not marked queued";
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
        if (x->header.flags != (os_wave_prepared | os_wave_done))
            return "a handed-back header is not marked done and out of the queue";
    if (os_wave_out_unprepare(device, &a.header, sizeof a.header) != os_wave_ok ||
        a.header.flags != os_wave_done)
        return "a handed-back header cannot be unprepared";
    if (std::string why = completions_kept_their_rules(env, false); !why.empty()) return why;
    if (std::string why = close(env, device); !why.empty()) return why;
    // The handle is dead, and stays so once a new device is open (where the
    // system does not give the new one the same handle: Wine does).
    const os_wave_out closed = device;
    // (A header not prepared to prepare, one prepared to write, so that only
    // the handle is wrong.)
    const auto dead = [&a, &b](os_wave_out h) {
        for (uint32_t r : {os_wave_out_pause(h), os_wave_out_restart(h), os_wave_out_reset(h),
                           os_wave_out_close(h), os_wave_out_prepare(h, &a.header, sizeof a.header),
                           os_wave_out_write(h, &b.header, sizeof b.header)})
            if (r != os_wave_invalid_handle)
                return "a closed device answered " + std::to_string(r) + ", not invalid handle";
        return std::string();
    };
    if (std::string why = dead(closed); !why.empty()) return why;
    if (std::string why = open(env, &device); !why.empty()) return why;
    if (device != closed)
        if (std::string why = dead(closed); !why.empty()) return why + " (with a new one open)";
    return close(env, device);
}

// A header played once and written again: a caller that polls os_wave_done
// must not take it for played before it has been.
inline std::string a_write_clears_the_done_flag(const wave_contract_env& env) {
    os_wave_out device{};
    if (std::string why = open(env, &device); !why.empty()) return why;
    buffer a(1024);
    if (std::string why = queue(device, a); !why.empty()) return why;
    if (!env.wait([] { return count(os_wom_done) >= 1; }, 10))
        return "the buffer did not come back";
    if (a.header.flags != (os_wave_prepared | os_wave_done))
        return "a played header is not marked done and out of the queue";
    // (Paused, nothing touches the queue: the header may be looked at.)
    if (os_wave_out_pause(device) != os_wave_ok) return "pause failed";
    if (os_wave_out_write(device, &a.header, sizeof a.header) != os_wave_ok)
        return "a played header could not be written again";
    if (a.header.flags & os_wave_done) return "a header written again is still marked done";
    if (a.header.flags != (os_wave_prepared | os_wave_in_queue))
        return "a header written again is not marked prepared and queued";
    if (os_wave_out_restart(device) != os_wave_ok) return "restart failed";
    if (!env.wait([] { return count(os_wom_done) >= 2; }, 10))
        return "the header written again did not come back";
    if (done_headers() != std::vector<os_wave_header*>{&a.header, &a.header})
        return "the header did not come back twice";
    for (const seen& s : calls())
        if (s.message == os_wom_done && s.flags != (os_wave_prepared | os_wave_done))
            return "a finished header is not marked done (and out of the queue) by its completion";
    if (std::string why = completions_kept_their_rules(env); !why.empty()) return why;
    if (std::string why = close(env, device); !why.empty()) return why;
    if (env.played) {
        std::vector<int16_t> twice = a.samples;
        twice.insert(twice.end(), a.samples.begin(), a.samples.end());
        if (sounds(env.played()) != twice)
            return "the buffer was not played twice: " + differs(sounds(env.played()), twice);
    }
    return "";
}

// The first completion takes its time; the close comes while it runs (or,
// where completions run on the caller's thread, once it has run).
namespace slow {
inline std::atomic<bool> started, finished;
inline void once(os_wave_out, os_wave_header*) {
    if (started.exchange(true)) return;
    take_time(300);
    finished = true;
}
} // namespace slow

inline std::string
close_waits_for_a_completion_under_way_and_none_comes_after(const wave_contract_env& env) {
    os_wave_out device{};
    if (std::string why = open(env, &device); !why.empty()) return why;
    slow::started = slow::finished = false;
    the_log.on_done = slow::once;
    buffer a(1000);
    if (std::string why = queue(device, a); !why.empty()) return why;
    if (!env.wait([] { return bool(slow::started); }, 10)) return "the buffer did not come back";
    // The queue is empty: its one buffer is the one being completed.
    if (os_wave_out_close(device) != os_wave_ok) return "close during a completion failed";
    if (!slow::finished) return "close returned while a completion was still running";
    const size_t after_close = calls().size();
    if (calls().back().message != os_wom_close) return "the close's completion did not come last";
    env.wait([] { return false; }, 0.2);
    if (calls().size() != after_close) return "a completion came after the close";
    return "";
}

inline std::string formats_it_cannot_play_are_refused(const wave_contract_env& env) {
    forget(env);
    os_wave_format odd = stereo_16;
    odd.format_tag = 0x55;
    const os_wave_format* const formats[] = {&odd, nullptr};
    for (const os_wave_format* f : formats) {
        os_wave_out device = os_wave_out(12345);
        const uint32_t want = f ? os_wave_bad_format : os_wave_invalid_parameter;
        if (const uint32_t r = os_wave_out_open(&device, f, routine, 77); r != want)
            return std::string(f ? "a format it cannot play" : "an open without a format") +
                   " was answered " + std::to_string(r) + ", not " + std::to_string(want);
        if (device != os_wave_out(12345)) return "a refused open changed the handle";
    }
    if (!calls().empty()) return "a refused open called the routine";
    return "";
}

inline std::string headers_the_device_refuses(const wave_contract_env& env) {
    os_wave_out device{};
    if (std::string why = open(env, &device); !why.empty()) return why;
    buffer a(1024);
    if (os_wave_out_write(device, &a.header, sizeof a.header) != os_wave_unprepared)
        return "an unprepared header was written";
    if (os_wave_out_unprepare(device, &a.header, sizeof a.header) != os_wave_ok ||
        a.header.flags != 0)
        return "unpreparing a header never prepared is not ok, or marked it";
    if (os_wave_out_prepare(device, nullptr, sizeof a.header) != os_wave_invalid_parameter)
        return "a prepare without a header was not refused as a bad parameter";
    if (os_wave_out_prepare(device, &a.header, 8) != os_wave_invalid_parameter)
        return "a prepare with a header too small was not refused as a bad parameter";
    if (os_wave_out_write(os_wave_out{}, &a.header, sizeof a.header) != os_wave_invalid_handle)
        return "no device took a write";
    return close(env, device);
}

inline std::string a_text_for_every_known_code_only(const wave_contract_env&) {
    char text[256];
    std::vector<std::string> texts;
    // (Not 12, "in use by another thread": Wine has no text for it.)
    for (uint32_t code : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 32u, 33u, 34u, 35u}) {
        if (os_wave_out_error_text(code, text, sizeof text) != os_wave_ok)
            return "no text for the known code " + std::to_string(code);
        if (std::string(text).size() <= 10)
            return "the text for " + std::to_string(code) + " says too little: " + text;
        for (const std::string& other : texts)
            if (other == text) return "two codes share the text " + other;
        texts.push_back(text);
    }
    if (os_wave_out_error_text(31, text, sizeof text) != os_wave_bad_error_number)
        return "a text for an unknown code";
    if (os_wave_out_error_text(os_wave_still_playing, nullptr, 6) != os_wave_invalid_parameter)
        return "a text into no room was not refused as a bad parameter";
    if (os_wave_out_error_text(os_wave_still_playing, text, 6) != os_wave_ok ||
        std::string(text).size() != 5)
        return "a text not cut to the room given";
    return "";
}

} // namespace wave_contract

struct wave_contract_case {
    const char* name;
    std::string (*run)(const wave_contract_env&);
    // Not of the double, which answers every open from its script and makes a
    // text up for every code.
    bool of_a_real_device = false;
};

inline const wave_contract_case wave_contract_cases[] = {
    {"buffers_play_in_order_back_to_back", wave_contract::buffers_play_in_order_back_to_back},
    {"completions_may_take_their_time_and_queue_their_buffer_again",
     wave_contract::completions_may_take_their_time_and_queue_their_buffer_again},
    {"pause_holds_and_restart_goes_on", wave_contract::pause_holds_and_restart_goes_on},
    {"reset_hands_back_in_order_and_close_needs_an_empty_queue",
     wave_contract::reset_hands_back_in_order_and_close_needs_an_empty_queue},
    {"a_write_clears_the_done_flag", wave_contract::a_write_clears_the_done_flag},
    {"close_waits_for_a_completion_under_way_and_none_comes_after",
     wave_contract::close_waits_for_a_completion_under_way_and_none_comes_after},
    {"headers_the_device_refuses", wave_contract::headers_the_device_refuses},
    {"formats_it_cannot_play_are_refused", wave_contract::formats_it_cannot_play_are_refused, true},
    {"a_text_for_every_known_code_only", wave_contract::a_text_for_every_known_code_only, true},
};
