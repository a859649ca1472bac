// The music player on the product's sound device, heard through SDL's disk
// driver at about twice the speed it would play: silence until the
// resume, then the engine's stream sample for sample across the buffers, and
// start-to-stop cycles with the refills on the device's notification thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fixtures.h"
#include "music/music_player_internal.h"
#include "music_fixture.h"
#include "platform/os_process.h"
#include "sc68_pack.h"
#include "sdl_disk_audio.h"

namespace {

sdl_disk_audio disk;

// Waits until SDL's disk driver has written `bytes` into its file, or 30 s
// have passed: the phases of a test go by what the device has played, never
// by the clock, which a busy machine stretches.
uintmax_t wait_for_output(uintmax_t bytes) {
    std::error_code error;
    uintmax_t size = 0;
    for (int waited = 0; waited < 30000; waited += 5) {
        size = std::filesystem::file_size(disk.file, error);
        if (!error && size >= bytes) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return error ? 0 : size;
}

class music_on_sdl : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // 1,024 frames every 12 ms: a refill has 125 ms, time enough on a busy
        // machine.
        disk.start("music_on_sdl", 12);
    }
    static void TearDownTestSuite() {
        os_finish();
        disk.finish();
    }
    void TearDown() override {
        music_stop();
        EXPECT_EQ(engine_handle, nullptr);
        EXPECT_EQ(device_handle, wave_device{});
    }
};

TEST_F(music_on_sdl, silent_until_the_resume_then_the_stream_without_a_seam) {
    const std::vector<uint8_t> image = counter_image(250);
    const std::vector<int16_t> expected = reference(image, 40 * music_buffer_frames);
    music_start(image.data(), image.size());
    ASSERT_NE(device_handle, wave_device{});
    // Half a second is queued, yet nothing may come out while paused: eight
    // callbacks of 1,024 frames go by first.
    const uintmax_t paused = wait_for_output(8 * 1024 * 4);
    music_resume();
    // Then six buffers, five boundaries between them.
    wait_for_output(paused + 6 * music_buffer_bytes);
    music_stop();

    const std::vector<int16_t> file = disk.samples();
    size_t first = 0;
    while (2 * first < file.size() && file[2 * first] == 0 && file[2 * first + 1] == 0) ++first;
    size_t end = file.size() / 2;
    while (end > first && file[2 * end - 2] == 0 && file[2 * end - 1] == 0) --end;
    EXPECT_GE(first, size_t(8 * 1024)) << "sound before the resume";
    const size_t frames = end - first;
    ASSERT_GT(frames, size_t(4 * music_buffer_frames)) << "a few buffer boundaries at least";
    // Both begin where the stream's first sound is.
    size_t lead = 0;
    while (expected[2 * lead] == 0 && expected[2 * lead + 1] == 0) ++lead;
    ASSERT_LE(lead + frames, expected.size() / 2);
    for (size_t i = 0; i < frames; ++i) {
        ASSERT_EQ(file[2 * (first + i)], expected[2 * (lead + i)])
            << "frame " << lead + i << ", " << (lead + i) % music_buffer_frames
            << " into its buffer";
        ASSERT_EQ(file[2 * (first + i) + 1], expected[2 * (lead + i) + 1]) << "frame " << i;
    }
}

TEST_F(music_on_sdl, start_to_stop_cycles_with_refills_on_the_notification_thread) {
    const std::vector<uint8_t> image = counter_image(250);
    const char* text = std::getenv("MUSIC_SDL_CYCLES");
    const int cycles = text && std::atoi(text) > 0 ? std::atoi(text) : 100;
    for (int i = 0; i < cycles; ++i) {
        music_start(image.data(), image.size());
        ASSERT_NE(device_handle, wave_device{}) << "cycle " << i;
        if (i % 3 != 0) music_resume();
        // 0 to 60 ms: up to about two refills at this speed.
        std::this_thread::sleep_for(std::chrono::milliseconds((i * 37) % 61));
        music_stop();
        ASSERT_EQ(engine_handle, nullptr);
        ASSERT_EQ(device_handle, wave_device{});
    }
}

} // namespace
