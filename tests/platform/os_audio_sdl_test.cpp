// The SDL sound device, heard through SDL's disk driver (it writes what the
// device plays into a file): buffers in order and back to back, silence when
// none is queued and while paused, completions on a thread of their own,
// reset and close, the header rules, and no driver at all.
#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/os_audio.h"
#include "platform/os_process.h"
#include "sdl_disk_audio.h"

namespace {

sdl_disk_audio disk;

struct completion {
    uint32_t message;
    os_wave_header* header;
    uint32_t flags;
    std::thread::id thread;
    std::string thread_name;
};

std::mutex seen_lock;
std::condition_variable seen_more;
std::vector<completion> seen;
// What the routine does with a finished buffer, run on the device's thread.
void (*on_done)(os_wave_out, os_wave_header*) = nullptr;

void routine(os_wave_out device, uint32_t message, uintptr_t, uintptr_t param1, uintptr_t) {
    auto* h = reinterpret_cast<os_wave_header*>(param1);
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    {
        std::lock_guard<std::mutex> guard(seen_lock);
        seen.push_back({message, h, h ? h->flags : 0, std::this_thread::get_id(), name});
    }
    seen_more.notify_all();
    if (message == os_wom_done && on_done) on_done(device, h);
}

// With seen_lock held: the device's thread appends to `seen` while it runs.
size_t count_done_locked() {
    size_t n = 0;
    for (const completion& c : seen) n += c.message == os_wom_done;
    return n;
}

size_t count_done() {
    std::lock_guard<std::mutex> guard(seen_lock);
    return count_done_locked();
}

bool wait_for_done(size_t n, int seconds = 10) {
    std::unique_lock<std::mutex> guard(seen_lock);
    return seen_more.wait_for(guard, std::chrono::seconds(seconds),
                              [n] { return count_done_locked() >= n; });
}

std::vector<int16_t> tone(int frames, int first) {
    return wave_tone(frames, first);
}

// The played file without its silence.
std::vector<int16_t> sound_of(const std::vector<int16_t>& samples) {
    std::vector<int16_t> out;
    for (size_t i = 0; i + 1 < samples.size(); i += 2)
        if (samples[i] != 0 || samples[i + 1] != 0)
            out.insert(out.end(), {samples[i], samples[i + 1]});
    return out;
}

class os_audio_sdl : public wave_device_test {
  protected:
    static void SetUpTestSuite() {
        // About four times as fast as it would play: 1,024 frames every 6 ms.
        disk.start("os_audio_sdl", 6);
    }
    static void TearDownTestSuite() {
        os_finish();
        disk.finish();
    }
    void SetUp() override {
        seen.clear();
        on_done = nullptr;
    }
    void open() { wave_device_test::open(routine, 77); }
};

TEST_F(os_audio_sdl, buffers_play_in_order_back_to_back_then_silence) {
    open();
    std::vector<int16_t> a = tone(3000, 0), b = tone(5000, 3000), c = tone(1234, 8000);
    os_wave_header ha, hb, hc;
    queue(&ha, &a);
    queue(&hb, &b);
    queue(&hc, &c);
    ASSERT_TRUE(wait_for_done(3));
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // silence after them
    close();

    const std::vector<int16_t> file = disk.samples();
    size_t first = 0;
    while (first < file.size() && file[first] == 0) ++first;
    ASSERT_LT(first + 2 * 9234, file.size());
    EXPECT_EQ(first % 2, 0u) << "whole frames";
    EXPECT_EQ(
        std::vector<int16_t>(file.begin() + long(first), file.begin() + long(first) + 2 * 9234),
        tone(9234, 0));
    for (size_t i = first + 2 * 9234; i < file.size(); ++i) ASSERT_EQ(file[i], 0) << "sample " << i;
    for (size_t i = 0; i < first; ++i) ASSERT_EQ(file[i], 0);

    // In order, marked done and out of the queue, on one thread that is not ours
    // nor SDL's audio thread; opened first, closed last.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen.front().message, os_wom_open);
    EXPECT_EQ(seen.back().message, os_wom_close);
    const os_wave_header* order[] = {&ha, &hb, &hc};
    for (int i = 0; i < 3; ++i) {
        const completion& d = seen[size_t(i) + 1];
        EXPECT_EQ(d.message, os_wom_done);
        EXPECT_EQ(d.header, order[i]);
        EXPECT_EQ(d.flags, os_wave_prepared | os_wave_done);
    }
    for (const completion& d : seen) {
        EXPECT_NE(d.thread, std::this_thread::get_id());
        EXPECT_EQ(d.thread, seen.front().thread);
        EXPECT_EQ(d.thread_name.rfind("SDLAudio", 0), std::string::npos) << d.thread_name;
    }
}

std::vector<int16_t> loop_samples;
int loops_left = 0;
void requeue_while_loops_left(os_wave_out device, os_wave_header* h) {
    // Taking its time does not hold the device up.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (--loops_left < 0) return;
    os_wave_out_unprepare(device, h, sizeof *h);
    os_wave_out_prepare(device, h, sizeof *h);
    os_wave_out_write(device, h, sizeof *h);
}

TEST_F(os_audio_sdl, a_completion_may_queue_its_buffer_again) {
    loop_samples = tone(2000, 0);
    loops_left = 6;
    on_done = requeue_while_loops_left;
    open();
    os_wave_header h;
    queue(&h, &loop_samples);
    ASSERT_TRUE(wait_for_done(7));
    close();
    std::vector<int16_t> all;
    for (int i = 0; i < 7; ++i) all.insert(all.end(), loop_samples.begin(), loop_samples.end());
    EXPECT_EQ(sound_of(disk.samples()), all);
}

TEST_F(os_audio_sdl, pause_holds_the_position_and_restart_goes_on) {
    open();
    ASSERT_EQ(os_wave_out_pause(device), os_wave_ok); // before the first write
    std::vector<int16_t> a = tone(44100, 0);          // a quarter second at this speed
    os_wave_header h;
    queue(&h, &a);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(count_done(), 0u);
    ASSERT_EQ(os_wave_out_restart(device), os_wave_ok);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    ASSERT_EQ(os_wave_out_pause(device), os_wave_ok); // in the middle of it
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(count_done(), 0u);
    ASSERT_EQ(os_wave_out_restart(device), os_wave_ok);
    ASSERT_TRUE(wait_for_done(1));
    close();

    const std::vector<int16_t> file = disk.samples();
    EXPECT_EQ(sound_of(file), a) << "all of it, once, in order";
    // And a stretch of silence where it was paused, inside the sound.
    size_t first = 0, last = file.size();
    while (first < last && file[first] == 0) ++first;
    while (last > first && file[last - 1] == 0) --last;
    EXPECT_GT(last - first, a.size() + 2 * 2048) << "a pause of more than two callbacks' worth";
}

TEST_F(os_audio_sdl, reset_hands_back_every_buffer_and_close_needs_an_empty_queue) {
    open();
    os_wave_out_pause(device);
    std::vector<int16_t> a = tone(1000, 0), b = tone(1000, 1), c = tone(1000, 2);
    os_wave_header ha, hb, hc;
    queue(&ha, &a);
    queue(&hb, &b);
    queue(&hc, &c);
    EXPECT_EQ(os_wave_out_close(device), os_wave_still_playing);
    EXPECT_EQ(os_wave_out_unprepare(device, &ha, sizeof ha), os_wave_still_playing);
    ASSERT_EQ(os_wave_out_reset(device), os_wave_ok);
    {
        std::lock_guard<std::mutex> guard(seen_lock);
        EXPECT_EQ(count_done_locked(), 3u) << "run by the time the reset returns";
        std::vector<os_wave_header*> order;
        for (const completion& d : seen)
            if (d.message == os_wom_done) order.push_back(d.header);
        EXPECT_EQ(order, (std::vector<os_wave_header*>{&ha, &hb, &hc}));
    }
    for (os_wave_header* h : {&ha, &hb, &hc}) EXPECT_EQ(h->flags, os_wave_prepared | os_wave_done);
    EXPECT_EQ(os_wave_out_unprepare(device, &ha, sizeof ha), os_wave_ok);
    EXPECT_EQ(ha.flags, os_wave_done);
    const os_wave_out closed = device;
    close();
    EXPECT_EQ(seen.back().message, os_wom_close);
    const size_t after_close = seen.size();
    // The handle is dead, also for a new device in the same place.
    open();
    EXPECT_NE(device, closed);
    for (uint32_t r :
         {os_wave_out_pause(closed), os_wave_out_restart(closed), os_wave_out_reset(closed),
          os_wave_out_close(closed), os_wave_out_prepare(closed, &hb, sizeof hb),
          os_wave_out_write(closed, &hb, sizeof hb)})
        EXPECT_EQ(r, os_wave_invalid_handle);
    close();
    EXPECT_GT(seen.size(), after_close);
}

TEST_F(os_audio_sdl, headers_and_formats_the_device_refuses) {
    os_wave_out none{};
    os_wave_format odd = wave_stereo_16;
    odd.format_tag = 3;
    EXPECT_EQ(os_wave_out_open(&none, &odd, routine, 0), os_wave_bad_format);
    odd = wave_stereo_16;
    odd.block_align = 3;
    EXPECT_EQ(os_wave_out_open(&none, &odd, routine, 0), os_wave_bad_format);
    odd = wave_stereo_16;
    odd.average_bytes_per_second = 1000;
    EXPECT_EQ(os_wave_out_open(&none, &odd, routine, 0), os_wave_bad_format);
    EXPECT_EQ(os_wave_out_open(&none, nullptr, routine, 0), os_wave_invalid_parameter);
    EXPECT_EQ(none, os_wave_out{});

    open();
    std::vector<int16_t> a = tone(100, 0);
    os_wave_header h{};
    h.data = reinterpret_cast<char*>(a.data());
    h.length = 400;
    EXPECT_EQ(os_wave_out_write(device, &h, sizeof h), os_wave_unprepared);
    EXPECT_EQ(os_wave_out_unprepare(device, &h, sizeof h), os_wave_ok) << "not prepared: nothing";
    EXPECT_EQ(os_wave_out_prepare(device, nullptr, sizeof h), os_wave_invalid_parameter);
    EXPECT_EQ(os_wave_out_prepare(device, &h, 8), os_wave_invalid_parameter);
}

void reset_and_close_from_the_completion(os_wave_out device, os_wave_header*) {
    std::lock_guard<std::mutex> guard(seen_lock);
    seen.push_back({os_wave_out_reset(device), nullptr, 0, {}, "reset"});
    seen.push_back({os_wave_out_close(device), nullptr, 0, {}, "close"});
}

TEST_F(os_audio_sdl, reset_and_close_refuse_the_completions_own_thread) {
    on_done = reset_and_close_from_the_completion;
    open();
    std::vector<int16_t> a = tone(100, 0);
    os_wave_header h;
    queue(&h, &a);
    ASSERT_TRUE(wait_for_done(1));
    close();
    std::lock_guard<std::mutex> guard(seen_lock);
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[2].message, os_wave_handle_busy);
    EXPECT_EQ(seen[3].message, os_wave_handle_busy);
}

TEST_F(os_audio_sdl, error_texts) {
    char text[256];
    std::vector<std::string> texts;
    for (uint32_t code :
         {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 32u, 33u, 34u, 35u}) {
        ASSERT_EQ(os_wave_out_error_text(code, text, sizeof text), os_wave_ok) << code;
        EXPECT_GT(std::string(text).size(), 10u);
        for (const std::string& other : texts) EXPECT_NE(other, text);
        texts.push_back(text);
    }
    EXPECT_EQ(os_wave_out_error_text(31, text, sizeof text), os_wave_bad_error_number);
    EXPECT_STREQ(text, "");
    ASSERT_EQ(os_wave_out_error_text(os_wave_unprepared, text, 6), os_wave_ok);
    EXPECT_EQ(std::string(text).size(), 5u);
    EXPECT_EQ(os_wave_out_error_text(os_wave_unprepared, nullptr, 6), os_wave_invalid_parameter);
}

// Threads that cannot start while it lives: every new one asks for a stack
// larger than the address space has room for.
struct no_new_threads {
    pthread_attr_t before{};
    bool in_place = false;
    no_new_threads() {
        pthread_getattr_default_np(&before);
        pthread_attr_t huge;
        pthread_attr_init(&huge);
        pthread_attr_setstacksize(&huge, size_t(1) << 46);
        in_place = pthread_setattr_default_np(&huge) == 0;
        pthread_attr_destroy(&huge);
    }
    ~no_new_threads() {
        pthread_setattr_default_np(&before);
        pthread_attr_destroy(&before);
    }
    // Whether a thread indeed cannot start (a sanitizer's own thread start
    // may set a stack size of its own).
    bool holds() const {
        if (!in_place) return false;
        try {
            std::thread([] {}).join();
            return false;
        } catch (const std::system_error&) {
            return true;
        }
    }
};

// The notification thread cannot start: the open fails with "no memory" and
// no handle, leaves nothing behind and takes no slot, and a later open works.
TEST_F(os_audio_sdl, a_thread_that_cannot_start_fails_the_open_with_no_memory) {
    {
        no_new_threads none;
        if (!none.holds()) GTEST_SKIP() << "threads still start here";
        for (int attempt = 0; attempt < 5; ++attempt) { // more than the slots
            os_wave_out failed = os_wave_out(12345);
            EXPECT_EQ(os_wave_out_open(&failed, &wave_stereo_16, routine, 0), os_wave_no_memory);
            EXPECT_EQ(failed, os_wave_out(12345)) << "no handle";
        }
    }
    {
        std::lock_guard<std::mutex> guard(seen_lock);
        EXPECT_TRUE(seen.empty()) << "not even os_wom_open";
    }
    open();
    std::vector<int16_t> a = tone(100, 0);
    os_wave_header h;
    queue(&h, &a);
    ASSERT_TRUE(wait_for_done(1));
    close();
}

void nothing(os_wave_out, uint32_t, uintptr_t, uintptr_t, uintptr_t) {}

// A program that ends with a device still open and playing (a benchmark, or
// one that calls exit() on its way): the device's thread ends before the
// device goes, so the exit neither aborts nor hangs. SIGALRM ends a hang.
TEST_F(os_audio_sdl, a_device_left_open_at_exit_ends_its_thread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(10);
            // A routine and a buffer that the exit does not destroy, as the
            // music player's are.
            wave_device_test::open(nothing, 0);
            static int16_t samples[2 * 44100];
            const std::vector<int16_t> a = tone(44100, 0);
            std::copy(a.begin(), a.end(), samples);
            static os_wave_header h;
            h.data = reinterpret_cast<char*>(samples);
            h.length = sizeof samples;
            ASSERT_EQ(os_wave_out_prepare(device, &h, sizeof h), os_wave_ok);
            ASSERT_EQ(os_wave_out_write(device, &h, sizeof h), os_wave_ok);
            std::this_thread::sleep_for(std::chrono::milliseconds(20)); // playing it
            disk.finish();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(os_audio_sdl, no_driver_means_no_device) {
    os_finish(); // SDL's audio ends, to start again with the driver below
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    os_wave_out none = os_wave_out(12345);
    EXPECT_EQ(os_wave_out_open(&none, &wave_stereo_16, routine, 0), os_wave_no_driver);
    EXPECT_EQ(none, os_wave_out(12345)) << "no handle";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    EXPECT_TRUE(seen.empty());
}

} // namespace
