// The sound device's contract (tests/support/wave_contract.h) on the backend
// this program links: SDL's device through its disk driver
// (WAVE_CONTRACT_SDL), the Win32 device over Wine's, whose driver plays into
// the file CRACKTRO_WINE_SOUND_FILE names (WAVE_CONTRACT_WIN32), or the
// double's on its playing thread. Each hears what its device played.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/os_process.h"
#include "wave_contract.h"
#include "wave_test_support.h"
#if defined(WAVE_CONTRACT_SDL)
#include <pthread.h>

#include "sdl_disk_audio.h"
#elif !defined(WAVE_CONTRACT_WIN32)
#include "platform/double/os_double_audio.h"
#define WAVE_CONTRACT_DOUBLE
#endif

// Cases print as their names.
void PrintTo(const wave_contract_case& c, std::ostream* out) {
    *out << c.name;
}

namespace {

// Completions come on the device's own thread: this one only looks.
bool wait_on_threads(bool (*done)(), double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

#if defined(WAVE_CONTRACT_SDL)
// About twice as fast as real time: 1,024 frames every 12 ms, so that the
// cases are quick and a refill still has a buffer's time and more.
sdl_disk_audio disk;

std::vector<int16_t> sdl_played() {
    return disk.samples(); // each open writes the file afresh
}

// SDL names the thread that takes the samples from the device.
bool sdl_on_sample_thread() {
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return std::string(name).rfind("SDLAudio", 0) == 0;
}

const wave_contract_env env = {
    .wait = wait_on_threads, .played = sdl_played, .on_sample_thread = sdl_on_sample_thread};
#elif defined(WAVE_CONTRACT_WIN32)
// Where Wine's driver writes (afresh at each open): the Unix path, through
// the drive that Wine maps to the Unix root.
std::string wine_sound_file() {
    const char* path = std::getenv("CRACKTRO_WINE_SOUND_FILE");
    return path && *path ? std::string("Z:") + path : std::string();
}

std::vector<int16_t> wine_played() {
    return wave_read_samples(wine_sound_file());
}

const wave_contract_env env = {
    .wait = wait_on_threads, .played = wine_played, .played_keeps_silence = false};
#else
std::vector<int16_t> double_played() {
    const std::vector<uint8_t> bytes = os_double_audio_played();
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return samples;
}

const wave_contract_env env = {.wait = wait_on_threads,
                               .played = double_played,
                               .forget_played = os_double_audio_forget_played,
                               .paced = false};
#endif

class wave_contract_test : public ::testing::TestWithParam<wave_contract_case> {
  protected:
#if defined(WAVE_CONTRACT_SDL)
    static void SetUpTestSuite() {
        disk.start("wave_contract", 12);
    }
    static void TearDownTestSuite() {
        os_finish();
        disk.finish();
    }
#elif defined(WAVE_CONTRACT_DOUBLE)
    void SetUp() override {
        os_double_audio_reset();
        os_double_audio_start_thread();
    }
    void TearDown() override {
        os_double_audio_reset();
    }
#else
    void SetUp() override {
        if (wine_sound_file().empty()) GTEST_SKIP() << "no sound file (CRACKTRO_WINE_SOUND_FILE)";
    }
    static void TearDownTestSuite() {
        os_finish();
    }
#endif
};

TEST_P(wave_contract_test, holds) {
#ifdef WAVE_CONTRACT_DOUBLE
    if (GetParam().of_a_real_device)
        GTEST_SKIP() << "the double answers opens from its script and makes its texts up";
#endif
    const std::string why = GetParam().run(env);
    EXPECT_EQ(why, "");
}

INSTANTIATE_TEST_SUITE_P(cases, wave_contract_test, ::testing::ValuesIn(wave_contract_cases),
                         [](const ::testing::TestParamInfo<wave_contract_case>& p) {
                             return std::string(p.param.name);
                         });

} // namespace
