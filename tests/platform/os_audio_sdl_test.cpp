// What the SDL sound device does beyond the contract that every device keeps
// (tests/support/wave_contract.h, run on SDL's device by wave_contract_test):
// formats whose numbers do not add up, reset and close refused from the
// completion's thread, a notification thread that cannot start, a device left
// open at exit, and no driver at all. SDL's disk driver stands in for a sound
// card.
#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/os_audio.h"
#include "platform/os_process.h"
#include "sdl_disk_audio.h"

namespace {

// Started once for the suite and finished after the layer. Since it gathers what the device plays,
// a test reads it with samples() after its own close().
sdl_disk_audio disk;

struct completion {
    uint32_t message;
    os_wave_header* header;
    uint32_t flags;
};

// Guards seen, which the device's thread appends to while the test's thread waits or reads.
std::mutex seen_lock;
std::condition_variable seen_more;
std::vector<completion> seen;
// What the routine does with a finished buffer, run on the device's thread.
void (*on_done)(os_wave_out, os_wave_header*) = nullptr;

void routine(os_wave_out device, uint32_t message, uintptr_t, uintptr_t param1, uintptr_t) {
    auto* h = reinterpret_cast<os_wave_header*>(param1);
    {
        std::lock_guard<std::mutex> guard(seen_lock);
        seen.push_back({message, h, h ? h->flags : 0});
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

bool wait_for_done(size_t n, int seconds = 10) {
    std::unique_lock<std::mutex> guard(seen_lock);
    return seen_more.wait_for(guard, std::chrono::seconds(seconds),
                              [n] { return count_done_locked() >= n; });
}

// Gives frames of two samples, numbered from `first`. Pieces with adjoining numbers join into one
// longer tone: tone(3000, 0), tone(5000, 3000) and tone(1234, 8000) together equal tone(9234, 0).
std::vector<int16_t> tone(int frames, int first) {
    return wave_tone(frames, first);
}

// The base class supplies the device handle, queue() and close(). This one adds the disk driver
// for the whole suite and an empty record for each test.
class os_audio_sdl : public wave_device_test {
  protected:
    static void SetUpTestSuite() {
        // About four times as fast as it would play: 1,024 frames every 6 ms.
        disk.start("os_audio_sdl", 6);
    }
    static void TearDownTestSuite() {
        // The layer ends before the recording it plays into.
        os_finish();
        disk.finish();
    }
    void SetUp() override {
        seen.clear();
        // A handler left by an earlier test would otherwise run on this test's completions.
        on_done = nullptr;
    }
    // Hides the base's open(), which therefore has to be called by its full name. The 77 is the
    // caller's value, which routine() ignores.
    void open() { wave_device_test::open(routine, 77); }
};

// SDL's device checks that the format's numbers add up (Wine's passes such a
// format on and plays it as it can).
TEST_F(os_audio_sdl, formats_whose_numbers_do_not_add_up_are_refused) {
    os_wave_format odd[2] = {wave_stereo_16, wave_stereo_16};
    odd[0].block_align = 3;
    odd[1].average_bytes_per_second = 1000;
    for (const os_wave_format& f : odd) {
        os_wave_out none{};
        EXPECT_EQ(os_wave_out_open(&none, &f, routine, 0), os_wave_bad_format);
        EXPECT_EQ(none, os_wave_out{});
    }
    EXPECT_TRUE(seen.empty());
}

void reset_and_close_from_the_completion(os_wave_out device, os_wave_header*) {
    std::lock_guard<std::mutex> guard(seen_lock);
    seen.push_back({os_wave_out_reset(device), nullptr, 0});
    seen.push_back({os_wave_out_close(device), nullptr, 0});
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
    // Which has a text of its own (Wine's system has none for it, so the
    // contract leaves it out).
    char text[256];
    ASSERT_EQ(os_wave_out_error_text(os_wave_handle_busy, text, sizeof text), os_wave_ok);
    EXPECT_GT(std::string(text).size(), 10u);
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

// The names of this process's threads as they are now.
std::vector<std::string> thread_names() {
    std::vector<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names.push_back(name);
    }
    return names;
}

// SDL's close of a device goes on behind the caller (it sleeps for twice
// its buffer's time before its thread ends), and the next device opens at
// once. Where no file is shared (SDL's dummy driver plays into nothing, at
// the pace of a card), each device opened while others still close gets the
// completions of its own buffers only: every one, in order, then the close's,
// and none after it; more devices than the sink keeps records for. The
// program's finish waits for every close under way.
TEST_F(os_audio_sdl, devices_opened_while_others_still_close_hear_only_their_own) {
    os_finish();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (int cycle = 0; cycle < 12; ++cycle) {
        {
            std::lock_guard<std::mutex> guard(seen_lock);
            seen.clear();
        }
        open();
        std::vector<int16_t> a = tone(300, 0), b = tone(200, 300);
        os_wave_header ha, hb;
        queue(&ha, &a);
        queue(&hb, &b);
        ASSERT_TRUE(wait_for_done(2)) << "cycle " << cycle;
        close();
        std::lock_guard<std::mutex> guard(seen_lock);
        ASSERT_EQ(seen.size(), 4u) << "cycle " << cycle;
        EXPECT_EQ(seen[0].message, os_wom_open) << "cycle " << cycle;
        EXPECT_EQ(seen[1].header, &ha) << "cycle " << cycle;
        EXPECT_EQ(seen[2].header, &hb) << "cycle " << cycle;
        EXPECT_EQ(seen[3].message, os_wom_close) << "cycle " << cycle;
    }
    os_finish();
    for (const std::string& name : thread_names()) EXPECT_NE(name, "cracktro close");
    setenv("SDL_AUDIODRIVER", "disk", 1);
}

TEST_F(os_audio_sdl, no_driver_means_no_device) {
    os_finish(); // SDL's audio ends, to start again with the driver below
    // SDL reads this variable when its audio starts, so it must be set after the finish above and
    // before the open below.
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    // An arbitrary value, to show that a failed open leaves the caller's handle alone.
    os_wave_out none = os_wave_out(12345);
    EXPECT_EQ(os_wave_out_open(&none, &wave_stereo_16, routine, 0), os_wave_no_driver);
    EXPECT_EQ(none, os_wave_out(12345)) << "no handle";
    // Puts the disk driver back for whatever test opens a device next.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    // A failed open sends no message, not even the one for opening.
    EXPECT_TRUE(seen.empty());
}

} // namespace
