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

void sdl_move_pointer(os_window window, int32_t x, int32_t y) {
    const int i = core_window_index(window);
    if (i < 0) return;
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(sdl_windows[i].window);
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}

void sdl_press_button(os_window window, int32_t x, int32_t y) {
    const int i = core_window_index(window);
    if (i < 0) return;
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = SDL_GetWindowID(sdl_windows[i].window);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

const window_contract_env env = {.wait = sdl_wait,
                                 .press_key = sdl_press_key,
                                 .move_pointer = sdl_move_pointer,
                                 .press_button = sdl_press_button};
#elif defined(WINDOW_CONTRACT_WIN32)
void win32_wait(double seconds) {
    Sleep(DWORD(seconds * 1000 + 0.5));
}

void win32_press_key(os_window window, uint32_t key) {
    PostMessageA(HWND(window), WM_KEYDOWN, key, 0x00390001);
}

// The pointer itself, so that the system's input makes the move.
void win32_move_pointer(os_window window, int32_t x, int32_t y) {
    POINT p = {x, y};
    ClientToScreen(HWND(window), &p);
    SetCursorPos(p.x, p.y);
}

void win32_press_button(os_window window, int32_t x, int32_t y) {
    PostMessageA(HWND(window), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
}

const window_contract_env env = {.wait = win32_wait,
                                 .press_key = win32_press_key,
                                 .move_pointer = win32_move_pointer,
                                 .press_button = win32_press_button};
#else
void double_wait(double) {}

void double_press_key(os_window window, uint32_t key) {
    os_double_post({window, os_msg_key_down, key, 1});
}

void double_move_pointer(os_window window, int32_t x, int32_t y) {
    os_double_post({window, os_msg_mouse_move, 0, os_make_position(x, y)});
}

void double_press_button(os_window window, int32_t x, int32_t y) {
    os_double_post({window, os_msg_left_down, os_button_left, os_make_position(x, y)});
}

const window_contract_env env = {.wait = double_wait,
                                 .press_key = double_press_key,
                                 .move_pointer = double_move_pointer,
                                 .press_button = double_press_button};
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
