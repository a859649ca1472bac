// The sound device's contract (tests/support/wave_contract.h) on the backend
// this program links: SDL's device through its disk driver
// (WAVE_CONTRACT_SDL), the Win32 device over Wine's (WAVE_CONTRACT_WIN32), or
// the double's on its playing thread.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/os_process.h"
#include "wave_contract.h"
#if defined(WAVE_CONTRACT_SDL)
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

const wave_contract_env env = {wait_on_threads};

class wave_contract_test : public ::testing::TestWithParam<wave_contract_case> {
  protected:
#if defined(WAVE_CONTRACT_SDL)
    static void SetUpTestSuite() {
        disk.start("wave_contract", 6);
    }
    static void TearDownTestSuite() {
        os_finish();
        disk.finish();
    }
    static inline sdl_disk_audio disk;
#elif defined(WAVE_CONTRACT_DOUBLE)
    void SetUp() override {
        os_double_audio_reset();
        os_double_audio_start_thread();
    }
    void TearDown() override {
        os_double_audio_reset();
    }
#else
    static void TearDownTestSuite() {
        os_finish();
    }
#endif
};

TEST_P(wave_contract_test, holds) {
#ifdef WAVE_CONTRACT_DOUBLE
    const std::string name = GetParam().name;
    if (name == "a_format_it_cannot_play_is_refused" || name == "a_text_for_every_known_code_only")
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
