// What the Win32 sound device does beyond the contract that every device
// keeps (tests/support/wave_contract.h, run on it by wave_contract_test): the
// wave layer's own codes for the system's answers, completions on a thread
// of the device's own rather than within the system's routine (where no wave
// call may be made), and the player started and stopped over and over on it,
// with a sound driver (Wine's plays into the file CRACKTRO_WINE_SOUND_FILE
// names) and without one.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "music/music_player_internal.h"
#include "music/wave_out.h"
#include "music_fixture.h"
#include "platform/os_audio.h"
#include "wave_test_support.h"

namespace {

int routine_calls = 0;
void routine(os_wave_out, uint32_t, uintptr_t, uintptr_t, uintptr_t) {
    ++routine_calls;
}

bool sound_file_given() {
    const char* path = std::getenv("CRACKTRO_WINE_SOUND_FILE");
    return path && *path;
}

TEST(os_win32_sound, a_format_it_cannot_play_is_the_wave_layers_own_code) {
    if (!sound_file_given()) GTEST_SKIP() << "no sound file (CRACKTRO_WINE_SOUND_FILE)";
    const wave_format unknown = {0x7777, 2, 44100, 176400, 4, 16, 0, nullptr};
    wave_device layer_device{};
    EXPECT_EQ(wave_open(&unknown, &layer_device), wave_format_not_supported);
    EXPECT_EQ(layer_device, wave_device{});
}

// Where the thread a completion runs on began: our program's own code, or
// the system's (its wave routine's thread).
std::atomic<int> completions_in_our_threads = 0, completions_elsewhere = 0;
std::atomic<int> completions_done = 0;
void thread_routine(os_wave_out device, uint32_t message, uintptr_t, uintptr_t header, uintptr_t) {
    using query_thread = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
    const auto query = reinterpret_cast<query_thread>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationThread")));
    void* start = nullptr;
    constexpr int start_address_class = 9; // the thread's start address
    HMODULE module = nullptr;
    if (query &&
        query(GetCurrentThread(), start_address_class, &start, sizeof start, nullptr) == 0 &&
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<const char*>(start), &module) &&
        module == GetModuleHandleA(nullptr))
        ++completions_in_our_threads;
    else
        ++completions_elsewhere;
    if (message != os_wom_done) return;
    // A refill's calls, which the system's routine may not make.
    auto* h = reinterpret_cast<os_wave_header*>(header);
    EXPECT_EQ(os_wave_out_unprepare(device, h, sizeof *h), os_wave_ok);
    if (++completions_done < 4) {
        EXPECT_EQ(os_wave_out_prepare(device, h, sizeof *h), os_wave_ok);
        EXPECT_EQ(os_wave_out_write(device, h, sizeof *h), os_wave_ok);
    }
}

TEST(os_win32_sound, completions_run_on_the_devices_own_thread_not_the_systems) {
    if (!sound_file_given()) GTEST_SKIP() << "no sound file (CRACKTRO_WINE_SOUND_FILE)";
    completions_in_our_threads = completions_elsewhere = completions_done = 0;
    os_wave_out device{};
    ASSERT_EQ(os_wave_out_open(&device, &wave_stereo_16, thread_routine, 5), os_wave_ok);
    std::vector<int16_t> samples(2 * 2205, 1000); // 50 ms
    os_wave_header header{};
    header.data = reinterpret_cast<char*>(samples.data());
    header.length = uint32_t(samples.size() * 2);
    ASSERT_EQ(os_wave_out_prepare(device, &header, sizeof header), os_wave_ok);
    ASSERT_EQ(os_wave_out_write(device, &header, sizeof header), os_wave_ok);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (completions_done < 4 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(completions_done, 4);
    EXPECT_EQ(os_wave_out_reset(device), os_wave_ok);
    EXPECT_EQ(os_wave_out_close(device), os_wave_ok);
    // The open's, four buffers' and the close's.
    EXPECT_EQ(completions_in_our_threads, 6);
    EXPECT_EQ(completions_elsewhere, 0);
}

// The player's start-to-stop cycles on the system's device, its refills on
// the device's thread, the stop at every stage: nothing may hang, and every
// stop leaves no device and no engine.
TEST(os_win32_sound, the_player_starts_and_stops_over_and_over) {
    if (!sound_file_given()) GTEST_SKIP() << "no sound file (CRACKTRO_WINE_SOUND_FILE)";
    const std::vector<uint8_t> image = counter_image(250);
    for (int i = 0; i < 60; ++i) {
        music_start(image.data(), image.size());
        ASSERT_NE(device_handle, wave_device{}) << "cycle " << i;
        if (i % 3 != 0) music_resume();
        std::this_thread::sleep_for(std::chrono::milliseconds((i * 37) % 61));
        music_stop();
        ASSERT_EQ(engine_handle, nullptr) << "cycle " << i;
        ASSERT_EQ(device_handle, wave_device{}) << "cycle " << i;
    }
}

// Run without a sound file: Wine then has no sound driver, as a machine
// without a sound card has none.
TEST(os_win32_no_sound, no_device_opens_and_no_handle_is_stored) {
    if (sound_file_given()) GTEST_SKIP() << "a sound file is given";
    routine_calls = 0;
    os_wave_out none = os_wave_out(12345);
    const uint32_t result = os_wave_out_open(&none, &wave_stereo_16, routine, 77);
    EXPECT_TRUE(result == os_wave_bad_device_id || result == os_wave_no_driver) << result;
    EXPECT_EQ(none, os_wave_out(12345));
    EXPECT_EQ(routine_calls, 0);
    // Which the wave layer gives as its own code, with no handle either.
    const wave_format format = {os_wave_format_pcm, 2, 44100, 176400, 4, 16, 0, nullptr};
    wave_device layer_device{};
    const int code = wave_open(&format, &layer_device);
    EXPECT_EQ(code, result == os_wave_no_driver ? wave_no_driver : wave_no_such_device);
    EXPECT_EQ(layer_device, wave_device{});
}

} // namespace
