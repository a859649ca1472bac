// Start, resume, play and stop, over and over, with the refills running on the
// double's playing thread as they do on a device's notification thread, and
// the stop coming at every stage: before the resume, at once after it, and
// while refills follow each other, the mute changed meanwhile. Built under
// ThreadSanitizer too. Nothing may deadlock, and once a stop has returned no
// completion may act.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "fixtures.h"
#include "music/music_player_internal.h"
#include "platform/double/os_double.h"
#include "platform/double/os_double_audio.h"
#include "sc68_pack.h"

namespace {

int stress_cycles() {
    const char* text = std::getenv("MUSIC_STRESS_CYCLES");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 1000;
}

// Waits until the device has played `count` buffers in all; false after 20 s.
bool wait_for_played(int64_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (os_double_audio_now().played_buffers < count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(music_stress, cycles_with_refills_on_the_devices_thread) {
    sc68_pack_track t;
    t.hardware = 4;
    t.frames = 1000000;
    t.d0_given = true;
    t.d0 = tone_d0(300, 15, 64);
    t.data = FIXTURE(tone);
    sc68_pack_image layout;
    layout.tracks = {t};
    const std::vector<uint8_t> image = sc68_pack_build(layout);

    // Whatever fails, the playing thread ends before the double does.
    struct thread_stopper {
        ~thread_stopper() {
            music_stop();
            os_double_audio_stop_thread();
        }
    } stopper;
    os_double_reset();
    os_double_audio.log_calls = false;
    os_double_audio.keep_played = false;
    os_double_audio_start_thread();
    const int cycles = stress_cycles();
    int64_t refills_waited_for = 0;
    for (int i = 0; i < cycles; ++i) {
        // Half of the resets run their completions on the stopping thread.
        os_double_audio.reset_completes_on_caller = (i / 4) % 2 == 0;
        music_start(image.data(), image.size());
        ASSERT_NE(device_handle, wave_device{});
        const int64_t before = os_double_audio_now().played_buffers;
        switch (i % 4) {
        case 0:
            break; // stopped while still paused
        case 1:
            music_resume();
            break;
        case 2:
            music_resume();
            ASSERT_TRUE(wait_for_played(before + 1)) << "cycle " << i;
            break;
        case 3:
            music_resume();
            // The mute changed while the refills read it, half the time.
            music_set_muted(i % 8 == 7);
            ASSERT_TRUE(wait_for_played(before + 3)) << "cycle " << i;
            refills_waited_for += 3;
            break;
        }
        music_stop();
        const os_double_audio_state after = os_double_audio_now();
        ASSERT_EQ(engine_handle, nullptr);
        ASSERT_EQ(after.device, wave_device{}) << "cycle " << i << ": the device was closed";
        ASSERT_EQ(after.queued, 0);
        if (i % 4 == 0) {
            ASSERT_EQ(after.played_buffers, before) << "nothing heard while paused";
        }
        // Let the thread run on a little: nothing may come for the closed device.
        std::this_thread::yield();
        ASSERT_EQ(os_double_audio_now().stale_calls, 0) << "cycle " << i;
        ASSERT_EQ(os_double_audio_now().played_buffers, after.played_buffers);
    }
    const os_double_audio_state end = os_double_audio_now();
    os_double_audio_stop_thread();
    music_set_muted(false);
    EXPECT_EQ(end.opened, cycles);
    EXPECT_EQ(end.closed, cycles);
    std::printf("%d cycles, %lld buffers played (each a completion), %lld of them waited for, "
                "%lld closes while a completion was under way\n",
                cycles, static_cast<long long>(end.played_buffers),
                static_cast<long long>(refills_waited_for),
                static_cast<long long>(end.closes_during_completion));
    os_double_reset();
}

} // namespace
