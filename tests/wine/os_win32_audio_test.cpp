// The Win32 sound device against the system's wave output (Wine, whose
// sound driver plays into the file CRACKTRO_WINE_SOUND_FILE names, faster
// than real time): buffers in order and back to back, completions on a
// thread of their own that may take its time, pause and restart, reset and
// close, the header rules and the error texts; and, run without that file,
// no device at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "music/wave_out.h"
#include "platform/os_audio.h"
#include "wave_test_support.h"

namespace {

struct completion {
    uint32_t message;
    os_wave_header* header;
    uint32_t flags;
    DWORD thread;
};

std::mutex seen_lock;
std::condition_variable seen_more;
std::vector<completion> seen;
std::atomic<int> in_routine = 0, most_in_routine = 0;
// What the routine does with a finished buffer, run on the device's thread.
void (*on_done)(os_wave_out, os_wave_header*) = nullptr;

void routine(os_wave_out device, uint32_t message, uintptr_t instance, uintptr_t param1,
             uintptr_t) {
    const int now = ++in_routine;
    if (now > most_in_routine) most_in_routine = now;
    auto* h = reinterpret_cast<os_wave_header*>(param1);
    EXPECT_EQ(instance, 77u);
    {
        std::lock_guard<std::mutex> guard(seen_lock);
        seen.push_back({message, h, h ? h->flags : 0, GetCurrentThreadId()});
    }
    seen_more.notify_all();
    if (message == os_wom_done && on_done) on_done(device, h);
    --in_routine;
}

size_t count_done() {
    size_t n = 0;
    for (const completion& c : seen) n += c.message == os_wom_done;
    return n;
}

bool wait_for_done(size_t n, int seconds = 10) {
    std::unique_lock<std::mutex> guard(seen_lock);
    return seen_more.wait_for(guard, std::chrono::seconds(seconds),
                              [n] { return count_done() >= n; });
}

// Where Wine's sound driver writes: the Unix path, through the drive that
// Wine maps to the Unix root.
std::string sound_file() {
    const char* path = std::getenv("CRACKTRO_WINE_SOUND_FILE");
    return path && *path ? std::string("Z:") + path : std::string();
}

std::vector<int16_t> read_sound_file() {
    return wave_read_samples(sound_file());
}

std::vector<int16_t> tone(int frames, int first) {
    return wave_tone(frames, first);
}

// The played file from its first sound to its last.
std::vector<int16_t> sound_of(const std::vector<int16_t>& samples) {
    size_t first = 0, last = samples.size();
    while (first + 1 < last && samples[first] == 0 && samples[first + 1] == 0) first += 2;
    while (last >= first + 2 && samples[last - 2] == 0 && samples[last - 1] == 0) last -= 2;
    return std::vector<int16_t>(samples.begin() + long(first), samples.begin() + long(last));
}

std::vector<int16_t> joined(std::initializer_list<const std::vector<int16_t>*> parts) {
    std::vector<int16_t> all;
    for (const std::vector<int16_t>* p : parts) all.insert(all.end(), p->begin(), p->end());
    return all;
}

class os_win32_sound : public wave_device_test {
  protected:
    void SetUp() override {
        if (sound_file().empty()) GTEST_SKIP() << "no sound file (CRACKTRO_WINE_SOUND_FILE)";
        seen.clear();
        on_done = nullptr;
        most_in_routine = 0;
    }
    void open() { wave_device_test::open(routine, 77); }
};

TEST_F(os_win32_sound, buffers_play_in_order_back_to_back) {
    open();
    std::vector<int16_t> a = tone(3000, 0), b = tone(5000, 3000), c = tone(1234, 8000);
    os_wave_header ha, hb, hc;
    queue(&ha, &a);
    queue(&hb, &b);
    queue(&hc, &c);
    ASSERT_TRUE(wait_for_done(3));
    close();
    EXPECT_EQ(sound_of(read_sound_file()), joined({&a, &b, &c}));

    // In order, marked done and out of the queue, one at a time on one thread
    // that is not ours; opened first, closed last.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen.front().message, os_wom_open);
    EXPECT_EQ(seen.back().message, os_wom_close);
    const os_wave_header* order[] = {&ha, &hb, &hc};
    for (int i = 0; i < 3; ++i) {
        const completion& d = seen[size_t(i) + 1];
        EXPECT_EQ(d.message, os_wom_done);
        EXPECT_EQ(d.header, order[i]);
        EXPECT_EQ(d.flags, os_wave_prepared | os_wave_done);
        EXPECT_NE(d.thread, GetCurrentThreadId());
        EXPECT_EQ(d.thread, seen[1].thread);
    }
    EXPECT_EQ(most_in_routine, 1);
}

// Two buffers in turn, as the music player keeps them: each completion takes
// its time and queues its buffer again with the next samples, while the
// other plays.
std::vector<int16_t> turn_samples[2];
os_wave_header turn_headers[2];
int turns_left = 0, next_first = 0;
void refill_in_turn(os_wave_out device, os_wave_header* h) {
    Sleep(20);
    if (--turns_left < 0) return;
    std::vector<int16_t>& s = turn_samples[h == &turn_headers[0] ? 0 : 1];
    os_wave_out_unprepare(device, h, sizeof *h);
    const std::vector<int16_t> next = tone(11025, next_first);
    std::copy(next.begin(), next.end(), s.begin());
    next_first += 11025;
    os_wave_out_prepare(device, h, sizeof *h);
    os_wave_out_write(device, h, sizeof *h);
}

TEST_F(os_win32_sound, completions_may_take_their_time_and_queue_their_buffer_again) {
    turns_left = 10;
    next_first = 2 * 11025;
    on_done = refill_in_turn;
    turn_samples[0] = tone(11025, 0);
    turn_samples[1] = tone(11025, 11025);
    open();
    queue(&turn_headers[0], &turn_samples[0]);
    queue(&turn_headers[1], &turn_samples[1]);
    ASSERT_TRUE(wait_for_done(12));
    close();
    // Twelve quarter seconds, with nothing missing, repeated or in between.
    EXPECT_EQ(sound_of(read_sound_file()), tone(12 * 11025, 0));
}

TEST_F(os_win32_sound, pause_holds_the_position_and_restart_goes_on) {
    open();
    ASSERT_EQ(os_wave_out_pause(device), os_wave_ok); // before the first write
    std::vector<int16_t> a = tone(88200, 0);          // two seconds, half a second here
    os_wave_header h;
    queue(&h, &a);
    Sleep(200);
    EXPECT_EQ(count_done(), 0u);
    ASSERT_EQ(os_wave_out_restart(device), os_wave_ok);
    Sleep(100);
    ASSERT_EQ(os_wave_out_pause(device), os_wave_ok); // in the middle of it
    Sleep(700);
    EXPECT_EQ(count_done(), 0u) << "held while paused";
    ASSERT_EQ(os_wave_out_restart(device), os_wave_ok);
    ASSERT_TRUE(wait_for_done(1));
    close();
    EXPECT_EQ(sound_of(read_sound_file()), a) << "all of it, once, in order";
}

TEST_F(os_win32_sound, reset_hands_back_every_buffer_in_order_and_close_kills_the_handle) {
    open();
    os_wave_out_pause(device);
    std::vector<int16_t> a = tone(1000, 0), b = tone(1000, 1), c = tone(1000, 2);
    os_wave_header ha, hb, hc;
    queue(&ha, &a);
    queue(&hb, &b);
    queue(&hc, &c);
    EXPECT_EQ(os_wave_out_unprepare(device, &ha, sizeof ha), os_wave_still_playing);
    ASSERT_EQ(os_wave_out_reset(device), os_wave_ok);
    ASSERT_TRUE(wait_for_done(3, 2)) << "every queued buffer comes back";
    {
        std::lock_guard<std::mutex> guard(seen_lock);
        std::vector<os_wave_header*> order;
        for (const completion& d : seen)
            if (d.message == os_wom_done) order.push_back(d.header);
        EXPECT_EQ(order, (std::vector<os_wave_header*>{&ha, &hb, &hc}));
    }
    for (os_wave_header* h : {&ha, &hb, &hc}) EXPECT_EQ(h->flags, os_wave_prepared | os_wave_done);
    // (Windows refuses a close while buffers are queued; Wine 8 closes all
    // the same and keeps them, so the close comes after the reset here.)
    EXPECT_EQ(os_wave_out_unprepare(device, &ha, sizeof ha), os_wave_ok);
    EXPECT_EQ(ha.flags, os_wave_done);
    const os_wave_out closed = device;
    close();
    EXPECT_EQ(seen.back().message, os_wom_close);
    // The handle is dead.
    for (uint32_t r :
         {os_wave_out_pause(closed), os_wave_out_restart(closed), os_wave_out_reset(closed),
          os_wave_out_close(closed), os_wave_out_write(closed, &hb, sizeof hb)})
        EXPECT_EQ(r, os_wave_invalid_handle);
}

// The first completion takes its time; the close comes while it runs.
std::atomic<bool> slow_started = false, slow_finished = false;
void slow_once(os_wave_out, os_wave_header*) {
    if (slow_started.exchange(true)) return;
    Sleep(300);
    slow_finished = true;
}

TEST_F(os_win32_sound, close_waits_for_a_completion_under_way_and_none_comes_after) {
    slow_started = slow_finished = false;
    on_done = slow_once;
    open();
    std::vector<int16_t> a = tone(1000, 0);
    os_wave_header h;
    queue(&h, &a);
    for (int i = 0; i < 500 && !slow_started; ++i) Sleep(2);
    ASSERT_TRUE(slow_started);
    close(); // the queue is empty: its one buffer is the one being completed
    EXPECT_TRUE(slow_finished) << "close returned while a completion was still running";
    size_t calls;
    {
        std::lock_guard<std::mutex> guard(seen_lock);
        calls = seen.size();
        EXPECT_EQ(seen.back().message, os_wom_close);
    }
    Sleep(200);
    std::lock_guard<std::mutex> guard(seen_lock);
    EXPECT_EQ(seen.size(), calls) << "a completion after the close";
}

TEST_F(os_win32_sound, headers_and_formats_the_device_refuses) {
    os_wave_out none = os_wave_out(12345);
    os_wave_format odd = wave_stereo_16;
    odd.format_tag = 0x7777;
    EXPECT_EQ(os_wave_out_open(&none, &odd, routine, 77), os_wave_bad_format);
    EXPECT_EQ(os_wave_out_open(&none, nullptr, routine, 77), os_wave_invalid_parameter);
    EXPECT_EQ(none, os_wave_out(12345)) << "no handle stored";
    EXPECT_TRUE(seen.empty()) << "no routine called";
    // The wave layer's own codes for it.
    const wave_format unknown = {0x7777, 2, 44100, 176400, 4, 16, 0, nullptr};
    wave_device layer_device{};
    EXPECT_EQ(wave_open(&unknown, &layer_device), wave_format_not_supported);
    EXPECT_EQ(layer_device, wave_device{});

    open();
    std::vector<int16_t> a = tone(100, 0);
    os_wave_header h{};
    h.data = reinterpret_cast<char*>(a.data());
    h.length = 400;
    EXPECT_EQ(os_wave_out_write(device, &h, sizeof h), os_wave_unprepared);
    EXPECT_EQ(os_wave_out_unprepare(device, &h, sizeof h), os_wave_ok) << "not prepared: nothing";
    EXPECT_EQ(h.flags, 0u);
}

TEST_F(os_win32_sound, error_texts) {
    char text[256];
    std::vector<std::string> texts;
    for (uint32_t code : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 10u, 11u, 32u, 33u, 34u, 35u}) {
        ASSERT_EQ(os_wave_out_error_text(code, text, sizeof text), os_wave_ok) << code;
        EXPECT_GT(std::string(text).size(), 10u) << code;
        for (const std::string& other : texts) EXPECT_NE(other, text) << code;
        texts.push_back(text);
    }
    EXPECT_EQ(os_wave_out_error_text(31, text, sizeof text), os_wave_bad_error_number);
    ASSERT_EQ(os_wave_out_error_text(os_wave_unprepared, text, 6), os_wave_ok);
    EXPECT_EQ(std::string(text).size(), 5u);
}

// Run without a sound file: Wine then has no sound driver, as a machine
// without a sound card has none.
TEST(os_win32_no_sound, no_device_opens_and_no_handle_is_stored) {
    if (!sound_file().empty()) GTEST_SKIP() << "a sound file is given";
    seen.clear();
    os_wave_out none = os_wave_out(12345);
    const uint32_t result = os_wave_out_open(&none, &wave_stereo_16, routine, 77);
    EXPECT_TRUE(result == os_wave_bad_device_id || result == os_wave_no_driver) << result;
    EXPECT_EQ(none, os_wave_out(12345));
    EXPECT_TRUE(seen.empty());
    // Which the wave layer gives as its own code, with no handle either.
    const wave_format format = {os_wave_format_pcm, 2, 44100, 176400, 4, 16, 0, nullptr};
    wave_device layer_device{};
    const int code = wave_open(&format, &layer_device);
    EXPECT_EQ(code, result == os_wave_no_driver ? wave_no_driver : wave_no_such_device);
    EXPECT_EQ(layer_device, wave_device{});
}

} // namespace
