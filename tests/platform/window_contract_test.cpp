// The window services' contract (tests/support/window_contract.h) on the
// backend this program links: SDL's on an X server of the test's own
// (WINDOW_CONTRACT_SDL), Win32's under Wine on one (WINDOW_CONTRACT_WIN32),
// or the double's, which keeps the cases its script does not answer.
#include <gtest/gtest.h>

#include <string>

#include "window_contract.h"
#if defined(WINDOW_CONTRACT_SDL)
#include <SDL.h>

#include "platform/sdl/sdl_internal.h"
#elif defined(WINDOW_CONTRACT_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include "platform/double/os_double.h"
#define WINDOW_CONTRACT_DOUBLE
#endif

// Cases print as their names.
void PrintTo(const window_contract_case& c, std::ostream* out) {
    *out << c.name;
}

namespace {

#if defined(WINDOW_CONTRACT_SDL)
void sdl_wait(double seconds) {
    SDL_Delay(uint32_t(seconds * 1000 + 0.5));
}

// The key as X would send it to the window: SDL's event, which the layer
// turns into the key message.
void sdl_press_key(os_window window, uint32_t key) {
    const int i = core_window_index(window);
    if (i < 0) return;
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = SDL_GetWindowID(sdl_windows[i].window);
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym =
        SDL_Keycode(key >= 'A' && key <= 'Z' ? key + 32 : key); // SDL's are lower case
    SDL_PushEvent(&e);
}

const window_contract_env env = {.wait = sdl_wait, .press_key = sdl_press_key};
#elif defined(WINDOW_CONTRACT_WIN32)
void win32_wait(double seconds) {
    Sleep(DWORD(seconds * 1000 + 0.5));
}

void win32_press_key(os_window window, uint32_t key) {
    PostMessageA(HWND(window), WM_KEYDOWN, key, 0x00390001);
}

const window_contract_env env = {.wait = win32_wait, .press_key = win32_press_key};
#else
void double_wait(double) {}

void double_press_key(os_window window, uint32_t key) {
    os_double.messages.push_back({window, os_msg_key_down, key, 1});
}

const window_contract_env env = {.wait = double_wait, .press_key = double_press_key};
#endif

class window_contract_test : public ::testing::TestWithParam<window_contract_case> {
  protected:
#if defined(WINDOW_CONTRACT_DOUBLE)
    void SetUp() override {
        os_double_reset();
        os_start();
    }
#else
    static void SetUpTestSuite() {
        ASSERT_TRUE(os_start());
    }
    static void TearDownTestSuite() {
        os_finish();
    }
#endif
};

TEST_P(window_contract_test, holds) {
#ifdef WINDOW_CONTRACT_DOUBLE
    if (GetParam().not_of_the_double) GTEST_SKIP() << GetParam().not_of_the_double;
#endif
    const std::string why = GetParam().run(env);
    EXPECT_EQ(why, "");
}

INSTANTIATE_TEST_SUITE_P(cases, window_contract_test, ::testing::ValuesIn(window_contract_cases),
                         [](const ::testing::TestParamInfo<window_contract_case>& p) {
                             return std::string(p.param.name);
                         });

} // namespace
