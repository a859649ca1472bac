// The SDL layer under a real (virtual) X display, beyond the window
// services' contract (tests/support/window_contract.h, which it runs too):
// what its procedure hears, SDL events as window messages, display modes,
// pixel formats and contexts, the swap's own pacing, message boxes, the
// cursor and a finish.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/os_dialog_paint.h"
#include "platform/os.h"
#include "platform/resources.h"

namespace {

// Filled by test_procedure(), whether a message was sent straight to it or came from a call such
// as os_create_window() or os_destroy_window().
std::vector<os_message> received;

// Records each message before acting on it, so that in a chain of nested messages the outer one
// stands first.
intptr_t test_procedure(os_window window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    received.push_back({window, message, wparam, lparam});
    // These go on to the default procedure, because the way from a close request or Alt+F4 to the
    // window's destruction leads through it. Without this the window would stay.
    if (message == os_msg_close || message == os_msg_system_key_down ||
        message == os_msg_system_command)
        return os_default_procedure(window, message, wparam, lparam);
    return 0;
}

// The size and version belong to the record itself, and the layer checks the size: 36 is refused
// below. Fields not named here, such as the stencil bits, are zero.
const os_pixel_format_request standard_format = {
    .size = 40,
    .version = 1,
    .flags = os_format_draw_to_window | os_format_support_gl | os_format_double_buffer,
    .colour_bits = 32,
    .depth_bits = 16,
};

// Each test gets a class, a window and a device of its own, while the layer runs for the whole
// suite. The context stays empty until a test needs one.
class os_sdl : public ::testing::Test {
  protected:
    os_window window{};
    os_device device{};
    os_gl_context context{};

    static void SetUpTestSuite() {
        // As when started from a terminal (a script's background job would
        // have SIGINT ignored), so that the layer meets the usual handlers.
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        os_start();
    }
    static void TearDownTestSuite() { os_finish(); }

    void SetUp() override {
        received.clear();
        const os_window_class c = {os_class_own_device, test_procedure,  os_module_instance(),
                                   resource_icon,       resource_cursor, "TestClass"};
        // A fatal failure in SetUp() makes the framework skip the test's body, so the tests may
        // count on a window and a device.
        ASSERT_TRUE(os_register_class(&c));
        // Creating the window already calls test_procedure(), so the record is not empty when the
        // test begins.
        window =
            os_create_window(0, "TestClass", "platform test", os_style_popup | os_style_visible, 10,
                             20, 200, 100, os_window{}, os_module_instance());
        ASSERT_NE(window, os_window{});
        device = os_get_device(window);
        ASSERT_NE(device, os_device{});
    }

    void TearDown() override {
        // Taken down in the reverse order of making: context, device, window, and the class last,
        // because a class that still has a window cannot be unregistered.
        if (context != os_gl_context{}) os_gl_delete_context(context);
        if (os_release_device(window, device)) os_destroy_window(window);
        os_unregister_class("TestClass", os_module_instance());
    }

    // The first call makes a context and leaves it current, and some tests call it for that alone.
    // TearDown() deletes the context.
    uint32_t sdl_window_id() {
        // The layer hides its SDL windows; the GL context shows which it is.
        if (context == os_gl_context{}) {
            EXPECT_EQ(os_choose_pixel_format(device, &standard_format), 1);
            EXPECT_TRUE(os_set_pixel_format(device, 1, &standard_format));
            context = os_gl_create_context(device);
            EXPECT_TRUE(os_gl_make_current(device, context));
        }
        // Works only while this test's context is current, since SDL is asked for the window of
        // the current one.
        return SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    }

    // Empties both places where messages can wait: SDL's event queue and the layer behind it.
    void drain() {
        // Collects what the display has already sent, so that the flush catches it and it does not
        // turn up in the middle of the next check.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        os_message m;
        while (os_peek_message(&m)) {
        }
    }
};

// Beyond the window services' contract (tests/support/window_contract.h):
// the procedure hears nothing of the system's own around a window's life
// here, so its creation is the first thing it hears, and its destruction
// the last (whether destroyed or closed through the default procedure: a
// close request, Alt+F4) and, when destroyed, the only one.
TEST_F(os_sdl, the_creation_comes_first_and_the_destruction_last_and_alone) {
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.front().id, os_msg_create);
    received.clear();
    ASSERT_TRUE(os_destroy_window(window));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].id, os_msg_destroy);
    for (const bool alt_f4 : {false, true}) {
        const os_window w = os_create_window(0, "TestClass", "closed", os_style_popup, 10, 20, 200,
                                             100, os_window{}, os_module_instance());
        ASSERT_NE(w, os_window{});
        received.clear();
        if (alt_f4)
            os_send_message(w, os_msg_system_key_down, os_key_f4, intptr_t(1) << 29);
        else
            os_send_message(w, os_msg_close, 0, 0);
        ASSERT_FALSE(received.empty());
        EXPECT_EQ(received.back().id, os_msg_destroy) << (alt_f4 ? "Alt+F4" : "close");
    }
}

struct event_case {
    const char* name;
    // A function, not a finished event, because the table is built before the window's SDL id is
    // known.
    std::function<SDL_Event(uint32_t window_id)> event;
    uint32_t id; // 0: no message
    uintptr_t wparam;
    intptr_t lparam;
    // Set only for the mouse rows, whose lparam is the position. For the others it is not
    // compared.
    bool check_lparam;
};

// The scan code stays zero, so the layer has to translate by the key code.
SDL_Event key(uint32_t window_id, uint32_t type, SDL_Keycode k, uint16_t mod = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = window_id;
    // SDL keeps the state beside the type, and the two must agree as in a real event.
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = k;
    e.key.keysym.mod = mod;
    return e;
}

// The coordinates are relative to the window, as the position in the resulting message is.
SDL_Event button(uint32_t window_id, uint32_t type, uint8_t which, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = window_id;
    e.button.button = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event window_event(uint32_t window_id, uint8_t what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = window_id;
    e.window.event = what;
    return e;
}

TEST_F(os_sdl, sdl_events_arrive_as_window_messages) {
    // SDL's letter codes are those of the small letters, while the window message carries the
    // capital: SDLK_q is expected as 'Q'. A press names its button in wparam; a release gives 0,
    // as the button is no longer down.
    const event_case cases[] = {
        {"Escape", [](uint32_t w) { return key(w, SDL_KEYDOWN, SDLK_ESCAPE); }, os_msg_key_down,
         os_key_escape, 0, false},
        {"a letter's release", [](uint32_t w) { return key(w, SDL_KEYUP, SDLK_q); }, os_msg_key_up,
         'Q', 0, false},
        {"a digit", [](uint32_t w) { return key(w, SDL_KEYDOWN, SDLK_7); }, os_msg_key_down, '7', 0,
         false},
        {"F10 is a system key", [](uint32_t w) { return key(w, SDL_KEYDOWN, SDLK_F10); },
         os_msg_system_key_down, os_key_f10, 0, false},
        {"Alt held makes system keys",
         [](uint32_t w) { return key(w, SDL_KEYDOWN, SDLK_x, KMOD_LALT); }, os_msg_system_key_down,
         'X', 0, false},
        {"left press with its state and position",
         [](uint32_t w) { return button(w, SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 30, 40); },
         os_msg_left_down, os_button_left, os_make_position(30, 40), true},
        {"left release",
         [](uint32_t w) { return button(w, SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 31, 41); },
         os_msg_left_up, 0, os_make_position(31, 41), true},
        {"right press",
         [](uint32_t w) { return button(w, SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 2); },
         os_msg_right_down, os_button_right, os_make_position(1, 2), true},
        {"right release",
         [](uint32_t w) { return button(w, SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 1, 2); },
         os_msg_right_up, 0, os_make_position(1, 2), true},
        {"mouse move",
         [](uint32_t w) {
             SDL_Event e{};
             e.type = SDL_MOUSEMOTION;
             e.motion.windowID = w;
             e.motion.x = 7;
             e.motion.y = 9;
             return e;
         },
         os_msg_mouse_move, 0, os_make_position(7, 9), true},
        {"close request", [](uint32_t w) { return window_event(w, SDL_WINDOWEVENT_CLOSE); },
         os_msg_close, 0, 0, false},
        {"a signal's quit is a close request",
         [](uint32_t) {
             // SDL_QUIT carries no window id, and still the message must be addressed to the
             // window.
             SDL_Event e{};
             e.type = SDL_QUIT;
             return e;
         },
         os_msg_close, 0, 0, false},
        {"minimised", [](uint32_t w) { return window_event(w, SDL_WINDOWEVENT_MINIMIZED); },
         os_msg_activate, os_activate_inactive | os_activate_minimised_flag, 0, false},
        {"restored", [](uint32_t w) { return window_event(w, SDL_WINDOWEVENT_RESTORED); },
         os_msg_activate, os_activate_active, 0, false},
    };
    const uint32_t id = sdl_window_id();
    for (const event_case& c : cases) {
        // Without this a message left over from the previous row, or a real event from the
        // display, could be taken for this row's answer.
        drain();
        SDL_Event e = c.event(id);
        // SDL answers 1 only when the event was queued; 0 would mean that a filter dropped it.
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        os_message m{};
        // One look only: the first message must already be the expected one.
        ASSERT_TRUE(os_peek_message(&m)) << c.name;
        EXPECT_EQ(m.window, window) << c.name;
        EXPECT_EQ(m.id, c.id) << c.name;
        EXPECT_EQ(m.wparam, c.wparam) << c.name;
        if (c.check_lparam) {
            EXPECT_EQ(m.lparam, c.lparam) << c.name;
        }
    }
}

TEST_F(os_sdl, keys_without_a_code_and_other_windows_events_say_nothing) {
    const uint32_t id = sdl_window_id();
    drain();
    SDL_Event unknown = key(id, SDL_KEYDOWN, SDLK_APPLICATION);
    // An id that belongs to no window of the layer, with a key that would give a message if the id
    // were right.
    SDL_Event elsewhere = key(id + 100, SDL_KEYDOWN, SDLK_ESCAPE);
    SDL_PushEvent(&unknown);
    SDL_PushEvent(&elsewhere);
    // Other messages may come along; only a key press would be wrong.
    os_message m{};
    while (os_peek_message(&m)) EXPECT_NE(m.id, os_msg_key_down) << "wparam " << m.wparam;
}

// A loop slower than its timers finds one tick of each waiting (the contract
// asks that of every backend); on SDL, SDL's own queue holds one event a
// timer too: a timer queues its next event only once its last was taken.
TEST_F(os_sdl, a_slow_loop_finds_one_tick_of_each_timer_waiting) {
    drain();
    ASSERT_TRUE(os_set_timer(window, 7, 1));
    ASSERT_TRUE(os_set_timer(window, 8, 1));
    SDL_Delay(40);
    SDL_Event events[16];
    // Our timers' events are the only ones of a type we registered.
    EXPECT_EQ(SDL_PeepEvents(events, 16, SDL_PEEKEVENT, SDL_USEREVENT, SDL_LASTEVENT), 2);
    std::vector<uintptr_t> ids;
    os_message m;
    while (ids.size() < 2 && os_peek_message(&m))
        if (m.id == os_msg_timer) ids.push_back(m.wparam);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<uintptr_t>{7, 8}));
    EXPECT_TRUE(os_kill_timer(window, 7));
    EXPECT_TRUE(os_kill_timer(window, 8));
}

// A window's timers go with it: the window made next in its place (the same
// handle) has none, and no tick of them comes after.
TEST_F(os_sdl, a_destroyed_windows_timers_go_with_it) {
    ASSERT_TRUE(os_set_timer(window, 7, 1));
    SDL_Delay(10);
    ASSERT_TRUE(os_destroy_window(window));
    const os_window again = os_create_window(0, "TestClass", "platform test", os_style_popup, 10,
                                             20, 200, 100, os_window{}, os_module_instance());
    ASSERT_EQ(again, window) << "the same slot, the same handle";
    device = os_get_device(window);
    EXPECT_FALSE(os_kill_timer(window, 7));
    SDL_Delay(10);
    os_message m;
    while (os_peek_message(&m)) EXPECT_NE(m.id, uint32_t(os_msg_timer));
}

// Xvfb's one mode is the screen's size and tells no refresh rate: a request
// for a rate is met by it, one for another size is not.
TEST_F(os_sdl, display_modes_the_screen_lacks_are_refused) {
    const int32_t w = os_screen_width(), h = os_screen_height();
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    SDL_DisplayMode desktop;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    ASSERT_EQ(desktop.refresh_rate, 0) << "the X server tells a refresh rate";
    const struct {
        const char* what;
        uint32_t width, height, bits;
        bool with_rate;
        uint32_t rate;
        int32_t result;
    } cases[] = {
        {"another size", 333, 222, 32, false, 0, os_mode_change_bad_mode},
        {"another size at 60 Hz", 333, 222, 32, true, 60, os_mode_change_bad_mode},
        {"the screen's size", uint32_t(w), uint32_t(h), 32, false, 0, os_mode_change_done},
        {"the screen's size at 60 Hz", uint32_t(w), uint32_t(h), 32, true, 60, os_mode_change_done},
        {"the screen's size at 16 bits", uint32_t(w), uint32_t(h), 16, true, 60,
         os_mode_change_bad_mode},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        os_display_mode mode{};
        mode.size = sizeof mode;
        mode.fields = os_mode_width | os_mode_height | os_mode_bits_per_pixel |
                      (c.with_rate ? os_mode_refresh : 0);
        mode.width = c.width;
        mode.height = c.height;
        mode.bits_per_pixel = c.bits;
        mode.refresh_hz = c.rate;
        EXPECT_EQ(os_change_display_mode(&mode, os_mode_change_fullscreen), c.result);
        EXPECT_EQ(os_change_display_mode(nullptr, 0), os_mode_change_done);
    }

    os_display_mode current{};
    current.size = sizeof current;
    ASSERT_TRUE(os_read_display_mode(&current));
    EXPECT_EQ(current.width, uint32_t(w));
    EXPECT_EQ(current.height, uint32_t(h));
    EXPECT_EQ(current.bits_per_pixel, 32u);
}

TEST_F(os_sdl, a_popup_covering_an_accepted_mode_is_full_screen_until_the_mode_is_undone) {
    const int32_t w = os_screen_width(), h = os_screen_height();
    os_display_mode mode{};
    mode.size = sizeof mode;
    mode.fields = os_mode_width | os_mode_height | os_mode_bits_per_pixel;
    mode.width = uint32_t(w);
    mode.height = uint32_t(h);
    mode.bits_per_pixel = 32;
    // The accepted mode has to come first: a popup is made full screen only while one is in force.
    ASSERT_EQ(os_change_display_mode(&mode, os_mode_change_fullscreen), os_mode_change_done);
    const os_window full =
        os_create_window(0, "TestClass", "full", os_style_popup | os_style_visible, 0, 0, w, h,
                         os_window{}, os_module_instance());
    // The same size, but one pixel to the right, so it does not cover the screen.
    const os_window offset =
        os_create_window(0, "TestClass", "not full", os_style_popup | os_style_visible, 1, 0, w, h,
                         os_window{}, os_module_instance());
    ASSERT_NE(full, os_window{});
    ASSERT_NE(offset, os_window{});
    const os_device device_full = os_get_device(full);
    ASSERT_TRUE(os_set_pixel_format(device_full, 1, &standard_format));
    const os_gl_context c = os_gl_create_context(device_full);
    ASSERT_TRUE(os_gl_make_current(device_full, c));
    // Kept because another context becomes current below, and this window is looked at again after
    // the mode is undone.
    SDL_Window* sdl_full = SDL_GL_GetCurrentWindow();
    EXPECT_TRUE(SDL_GetWindowFlags(sdl_full) & SDL_WINDOW_FULLSCREEN);

    // Not at (0, 0): an ordinary window, whatever mode holds.
    const os_device device_offset = os_get_device(offset);
    ASSERT_TRUE(os_set_pixel_format(device_offset, 1, &standard_format));
    const os_gl_context c_offset = os_gl_create_context(device_offset);
    ASSERT_TRUE(os_gl_make_current(device_offset, c_offset));
    EXPECT_FALSE(SDL_GetWindowFlags(SDL_GL_GetCurrentWindow()) & SDL_WINDOW_FULLSCREEN);
    os_gl_delete_context(c_offset);

    EXPECT_EQ(os_change_display_mode(nullptr, 0), os_mode_change_done);
    // The same SDL window as before: it leaves full screen without being made anew.
    EXPECT_FALSE(SDL_GetWindowFlags(sdl_full) & SDL_WINDOW_FULLSCREEN);
    os_gl_delete_context(c);
    // Both must go before TearDown(), which could not unregister the class with windows left.
    EXPECT_TRUE(os_destroy_window(full));
    EXPECT_TRUE(os_destroy_window(offset));
}

// Beyond the contract: the one format is made from the request, so a request
// without OpenGL or of another size finds none, and the format set cannot be
// set again as another.
TEST_F(os_sdl, pixel_formats_need_opengl_and_a_whole_record_and_are_not_set_again_as_another) {
    os_pixel_format_request no_gl = standard_format;
    no_gl.flags = os_format_draw_to_window | os_format_double_buffer;
    EXPECT_EQ(os_choose_pixel_format(device, &no_gl), 0);
    os_pixel_format_request short_record = standard_format;
    short_record.size = 36;
    EXPECT_EQ(os_choose_pixel_format(device, &short_record), 0);

    ASSERT_EQ(os_choose_pixel_format(device, &standard_format), 1);
    ASSERT_TRUE(os_set_pixel_format(device, 1, &standard_format));
    os_pixel_format_request deeper = standard_format;
    deeper.depth_bits = 24;
    EXPECT_FALSE(os_set_pixel_format(device, 1, &deeper));
}

TEST_F(os_sdl, a_format_unlike_the_standard_one_still_gets_its_context) {
    os_pixel_format_request stencil = standard_format;
    stencil.stencil_bits = 8;
    ASSERT_TRUE(os_set_pixel_format(device, 1, &stencil));
    context = os_gl_create_context(device);
    ASSERT_NE(context, os_gl_context{});
    ASSERT_TRUE(os_gl_make_current(device, context));
    int bits = 0;
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &bits);
    // A request is a minimum, and the driver may give more.
    EXPECT_GE(bits, 8);
}

// Where SDL cannot set the interval (a virtual X server) the swap keeps it
// itself, so swap control is offered on every context (the contract asks
// that it is offered).
TEST_F(os_sdl, the_swap_keeps_the_interval) {
    sdl_window_id();
    using swap_fn = int32_t (*)(int32_t);
    const swap_fn entry = reinterpret_cast<swap_fn>(os_gl_lookup("wglSwapIntervalEXT"));
    ASSERT_NE(entry, nullptr);

    // Ten swaps with the interval 1 take at least nine refresh periods of
    // the display (60 Hz where it tells no rate), whatever the driver does;
    // with 0 they wait for nothing we add.
    SDL_DisplayMode mode{};
    SDL_GetCurrentDisplayMode(0, &mode);
    const double period = 1.0 / (mode.refresh_rate > 1 ? mode.refresh_rate : 60);
    const double frequency = double(SDL_GetPerformanceFrequency());
    EXPECT_EQ(entry(1), 1);
    EXPECT_TRUE(os_swap_buffers(device));
    const uint64_t start = SDL_GetPerformanceCounter();
    for (int i = 0; i < 10; i++) EXPECT_TRUE(os_swap_buffers(device));
    EXPECT_GE(double(SDL_GetPerformanceCounter() - start) / frequency, 9 * period);
    EXPECT_EQ(entry(0), 1);
    EXPECT_TRUE(os_swap_buffers(device));
}

// One box, the key pressed in it and the answer expected. The captions differ, because the helper
// is told by caption which box to use.
struct box_case {
    const char* caption;
    uint32_t flags;
    const char* key;
    int32_t answer;
};

TEST_F(os_sdl, message_boxes_answer_with_the_button_chosen) {
    const box_case cases[] = {
        {"Question one", os_box_yes_no | os_box_icon_exclamation, "Return", os_answer_yes},
        {"Question two", os_box_yes_no | os_box_icon_exclamation, "Escape", os_answer_no},
        {"Notice", os_box_ok | os_box_icon_stop, "Return", os_answer_ok},
        {"Farewell", os_box_ok | os_box_icon_information, "Escape", os_answer_ok},
        // Tab and the arrows go between Yes and No, Space presses the one
        // with the focus.
        {"Question three", os_box_yes_no | os_box_icon_exclamation, "Tab Return", os_answer_no},
        {"Question four", os_box_yes_no | os_box_icon_exclamation, "Tab Tab Return", os_answer_yes},
        {"Question five", os_box_yes_no | os_box_icon_exclamation, "Right space", os_answer_no},
        {"Question six", os_box_yes_no | os_box_icon_exclamation, "shift+Tab Return", os_answer_no},
        {"Notice two", os_box_ok | os_box_icon_stop, "Tab space", os_answer_ok},
    };
    for (const box_case& c : cases) {
        // Someone to press the key once the box is up.
        const std::string helper =
            std::string("bash '") + PRESS_IN_BOX + "' '" + c.caption + "' " + c.key + " &";
        ASSERT_EQ(std::system(helper.c_str()), 0);
        EXPECT_EQ(os_message_box(os_window{}, "Two lines\nof text.", c.caption, c.flags), c.answer)
            << c.caption;
    }
}

// Each box's icon is ours (the launcher's palette), at the top left of the
// box, pixel for pixel as the dialog painter draws it on the face.
TEST_F(os_sdl, message_boxes_show_their_icons) {
    const struct {
        const char* caption;
        uint32_t flags;
        dialog_icon icon;
    } cases[] = {
        {"Icon stop", os_box_ok | os_box_icon_stop, dialog_icon::stop},
        {"Icon exclamation", os_box_yes_no | os_box_icon_exclamation, dialog_icon::exclamation},
        {"Icon information", os_box_ok | os_box_icon_information, dialog_icon::information},
    };
    const std::string shot = ::testing::TempDir() + "box_icon.rgb";
    for (const auto& c : cases) {
        std::remove(shot.c_str());
        const std::string helper = "BOX_SHOT='" + shot + "' BOX_SHOT_AREA=32x32+12+12 bash '" +
                                   PRESS_IN_BOX + "' '" + c.caption + "' Escape &";
        ASSERT_EQ(std::system(helper.c_str()), 0);
        os_message_box(os_window{}, "One line of text.", c.caption, c.flags);
        std::vector<uint32_t> want(32 * 32, dialog_face);
        dialog_paint_icon({want.data(), 32, 32}, 0, 0, c.icon);
        FILE* f = std::fopen(shot.c_str(), "rb");
        ASSERT_NE(f, nullptr) << c.caption << ": no screenshot of the box";
        std::vector<uint8_t> rgb(32 * 32 * 3);
        const size_t got = std::fread(rgb.data(), 1, rgb.size(), f);
        std::fclose(f);
        ASSERT_EQ(got, rgb.size()) << c.caption;
        int wrong = 0;
        for (size_t i = 0; i < want.size(); i++) {
            const uint32_t pixel =
                uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
            wrong += pixel != want[i];
        }
        EXPECT_EQ(wrong, 0) << c.caption << ": pixels of the icon differ";
    }
}

// The count itself is the contract's; here, SDL's cursor follows it.
TEST_F(os_sdl, sdls_cursor_is_hidden_while_the_count_is_below_zero) {
    os_show_cursor(false);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    os_show_cursor(false);
    os_show_cursor(true);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    os_show_cursor(true);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(os_sdl, the_class_cursor_is_the_programs_own) {
    // SetUp() registered the class with a cursor resource. Equality would mean that SDL's default
    // was still in use.
    EXPECT_NE(SDL_GetCursor(), SDL_GetDefaultCursor());
}

// A finish with a class, a window, a context, a timer and a hidden cursor
// still there forgets them all: a second start begins from nothing.
TEST_F(os_sdl, a_finish_forgets_everything_and_a_new_start_begins_afresh) {
    // Makes a context and leaves it current, so that the finish meets one in use.
    sdl_window_id();
    ASSERT_TRUE(os_set_timer(window, 7, 1));
    EXPECT_EQ(os_show_cursor(false), -1);
    os_post_quit(3);
    os_finish();
    // Needed for the suite as well, since later tests expect a running layer.
    os_start();
    // The handles from before the finish must mean nothing to the new start.
    EXPECT_FALSE(os_destroy_window(window));
    EXPECT_FALSE(os_gl_delete_context(context));
    EXPECT_FALSE(os_kill_timer(window, 7));
    // Counting from a fresh 0 gives 1. Had the -1 from before the finish survived, this would be
    // 0.
    EXPECT_EQ(os_show_cursor(true), 1);
    EXPECT_EQ(os_show_cursor(false), 0);
    os_message m;
    EXPECT_FALSE(os_peek_message(&m)) << "the quit posted before the finish is gone";
    const os_window_class c = {0, test_procedure, os_module_instance(), 0, 0, "TestClass"};
    // The name is free again although it was never unregistered. TearDown() removes this new
    // class.
    EXPECT_TRUE(os_register_class(&c));
    // The old context is gone with the finish, so TearDown() must not delete it.
    context = {};
}

} // namespace
