// What the Win32 sound device does beyond the contract that every device
// keeps (tests/support/wave_contract.h, run on it by wave_contract_test): the
// wave layer's own codes for the system's answers, with a sound driver (Wine's
// plays into the file CRACKTRO_WINE_SOUND_FILE names) and without one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "music/wave_out.h"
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
