// The Win32 layer against the system itself (Wine on an X server of the
// test's own): classes with the program's resources, windows and their
// procedure, the queue, display modes, message boxes, WGL and the counters.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <GL/gl.h>

#include "platform/os.h"
#include "platform/resources.h"
#include "shell/intro_window.h"

namespace {

struct heard {
    os_window window;
    uint32_t id;
    uintptr_t wparam;
    intptr_t lparam;
};

std::vector<heard> first_heard, second_heard;

intptr_t first_procedure(os_window w, uint32_t id, uintptr_t wparam, intptr_t lparam) {
    first_heard.push_back({w, id, wparam, lparam});
    if (id == WM_USER) return intptr_t(wparam) * 2;
    return os_default_procedure(w, id, wparam, lparam);
}

intptr_t second_procedure(os_window w, uint32_t id, uintptr_t wparam, intptr_t lparam) {
    second_heard.push_back({w, id, wparam, lparam});
    return os_default_procedure(w, id, wparam, lparam);
}

bool heard_id(const std::vector<heard>& log, uint32_t id) {
    for (const heard& h : log)
        if (h.id == id) return true;
    return false;
}

constexpr uint32_t window_style = os_style_popup | os_style_border | os_style_visible |
                                  os_style_clip_siblings | os_style_clip_children;

class os_win32 : public ::testing::Test {
  protected:
    void SetUp() override {
        os_start();
        first_heard.clear();
        second_heard.clear();
        const os_window_class c = {os_class_own_device, first_procedure, os_module_instance(),
                                   resource_icon,       resource_cursor, "TestClass"};
        ASSERT_TRUE(os_register_class(&c));
    }
    void TearDown() override {
        for (os_window w : windows)
            if (IsWindow(HWND(w))) os_destroy_window(w);
        os_unregister_class("TestClass", os_module_instance());
        os_unregister_class("OtherClass", os_module_instance());
        drain();
        os_finish();
    }
    os_window make_window(const char* class_name = "TestClass") {
        const os_window w =
            os_create_window(os_ex_style_app_window, class_name, "Test Window", window_style, 10,
                             20, 320, 240, os_window{}, os_module_instance());
        if (w != os_window{}) windows.push_back(w);
        return w;
    }
    // Takes every waiting message and hands it on as the main loop does.
    std::vector<os_message> drain() {
        std::vector<os_message> taken;
        os_message m;
        while (os_peek_message(&m)) {
            taken.push_back(m);
            os_translate_message(&m);
            os_dispatch_message(&m);
        }
        return taken;
    }
    std::vector<os_window> windows;
};

TEST_F(os_win32, classes_carry_the_programs_icon_and_cursor) {
    const os_window w = make_window();
    ASSERT_NE(w, os_window{});
    const HICON icon = HICON(GetClassLongPtrA(HWND(w), GCLP_HICON));
    ASSERT_NE(icon, nullptr) << "icon 102 is not in the program";
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP picture = {};
    ASSERT_TRUE(GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof picture, &picture));
    EXPECT_EQ(picture.bmWidth, 32);
    EXPECT_TRUE(info.fIcon);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);

    const HCURSOR cursor = HCURSOR(GetClassLongPtrA(HWND(w), GCLP_HCURSOR));
    ASSERT_NE(cursor, nullptr);
    EXPECT_NE(cursor, LoadCursorA(nullptr, IDC_ARROW)) << "cursor 101 is not in the program";
    ASSERT_TRUE(GetIconInfo(cursor, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 2u);
    EXPECT_EQ(info.yHotspot, 4u);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
}

TEST_F(os_win32, a_class_is_registered_once_and_needed_for_windows) {
    const os_window_class again = {0, first_procedure, os_module_instance(), 0, 0, "TestClass"};
    EXPECT_FALSE(os_register_class(&again));
    const std::string long_name(100, 'x');
    const os_window_class long_class = {0, first_procedure,  os_module_instance(), 0,
                                        0, long_name.c_str()};
    EXPECT_FALSE(os_register_class(&long_class));
    const os_window_class no_procedure = {0, nullptr, os_module_instance(), 0, 0, "OtherClass"};
    EXPECT_FALSE(os_register_class(&no_procedure));

    EXPECT_EQ(make_window("NoSuchClass"), os_window{});
    EXPECT_FALSE(os_unregister_class("NoSuchClass", os_module_instance()));
    // Not while a window of it exists; then, once.
    const os_window w = make_window();
    EXPECT_FALSE(os_unregister_class("TestClass", os_module_instance()));
    EXPECT_TRUE(os_destroy_window(w));
    EXPECT_FALSE(os_destroy_window(w));
    EXPECT_TRUE(os_unregister_class("TestClass", os_module_instance()));
    EXPECT_FALSE(os_unregister_class("TestClass", os_module_instance()));
    // The name is free again, also for a class without art.
    const os_window_class plain = {0, second_procedure, os_module_instance(), 0, 0, "TestClass"};
    EXPECT_TRUE(os_register_class(&plain));
    const os_window p = make_window();
    ASSERT_NE(p, os_window{});
    EXPECT_EQ(HCURSOR(GetClassLongPtrA(HWND(p), GCLP_HCURSOR)), LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_TRUE(heard_id(second_heard, os_msg_create));
}

TEST_F(os_win32, each_window_is_heard_by_its_own_classes_procedure) {
    const os_window_class other = {0, second_procedure, os_module_instance(), 0, 0, "OtherClass"};
    ASSERT_TRUE(os_register_class(&other));
    const os_window a = make_window();
    const os_window b = make_window("OtherClass");
    ASSERT_NE(a, os_window{});
    ASSERT_NE(b, os_window{});
    ASSERT_TRUE(heard_id(first_heard, os_msg_create));
    ASSERT_TRUE(heard_id(second_heard, os_msg_create));
    for (const heard& h : first_heard) EXPECT_EQ(h.window, a);
    for (const heard& h : second_heard) EXPECT_EQ(h.window, b);

    first_heard.clear();
    EXPECT_EQ(os_send_message(a, WM_USER, 21, 5), 42);
    ASSERT_EQ(first_heard.size(), 1u);
    EXPECT_EQ(first_heard[0].wparam, 21u);
    EXPECT_EQ(first_heard[0].lparam, 5);

    second_heard.clear();
    EXPECT_TRUE(os_destroy_window(b));
    EXPECT_TRUE(heard_id(second_heard, os_msg_destroy));
}

TEST_F(os_win32, the_queue_hands_out_posted_messages_one_at_a_time) {
    const os_window w = make_window();
    ASSERT_NE(w, os_window{});
    drain();
    os_message m;
    EXPECT_FALSE(os_peek_message(&m)) << "nothing waits";

    // A key press comes as a key message; translated, it adds its character.
    ASSERT_TRUE(PostMessageA(HWND(w), WM_KEYDOWN, 'A', 0x001E0001));
    ASSERT_TRUE(os_peek_message(&m));
    EXPECT_EQ(m.window, w);
    EXPECT_EQ(m.id, os_msg_key_down);
    EXPECT_EQ(m.wparam, os_key_letter_a);
    EXPECT_EQ(m.lparam, 0x001E0001);
    EXPECT_TRUE(os_translate_message(&m));
    first_heard.clear();
    os_dispatch_message(&m);
    ASSERT_EQ(first_heard.size(), 1u);
    EXPECT_EQ(first_heard[0].id, os_msg_key_down);
    ASSERT_TRUE(os_peek_message(&m));
    EXPECT_EQ(m.id, os_msg_char);
    EXPECT_TRUE(m.wparam == 'a' || m.wparam == 'A') << m.wparam;

    // The quit message carries its code and comes after what was posted.
    ASSERT_TRUE(PostMessageA(HWND(w), WM_MOUSEMOVE, 0, os_make_position(3, 4)));
    os_post_quit(7);
    const std::vector<os_message> taken = drain();
    ASSERT_GE(taken.size(), 2u);
    EXPECT_EQ(taken.back().id, os_msg_quit);
    EXPECT_EQ(taken.back().wparam, 7u);
}

TEST_F(os_win32, a_close_request_reaches_the_procedure_and_the_default_destroys) {
    const os_window w = make_window();
    ASSERT_NE(w, os_window{});
    first_heard.clear();
    // The window menu's close (where Alt+F4 leads) becomes a close request,
    // which the default procedure answers by destroying the window.
    EXPECT_EQ(os_send_message(w, WM_SYSCOMMAND, os_command_close, 0), 0);
    EXPECT_TRUE(heard_id(first_heard, os_msg_close));
    EXPECT_TRUE(heard_id(first_heard, os_msg_destroy));
    EXPECT_FALSE(IsWindow(HWND(w)));
}

TEST_F(os_win32, timers_arrive_as_timer_messages_until_killed) {
    const os_window w = make_window();
    ASSERT_NE(w, os_window{});
    ASSERT_TRUE(os_set_timer(w, 5, 10));
    bool seen = false;
    for (int i = 0; i < 500 && !seen; ++i) {
        for (const os_message& m : drain())
            if (m.id == os_msg_timer && m.window == w && m.wparam == 5) seen = true;
        if (!seen) Sleep(2);
    }
    EXPECT_TRUE(seen);
    EXPECT_TRUE(heard_id(first_heard, os_msg_timer));
    EXPECT_TRUE(os_kill_timer(w, 5));
    EXPECT_FALSE(os_kill_timer(w, 5));
}

TEST_F(os_win32, the_screen_and_its_mode_are_read_and_missing_modes_refused) {
    EXPECT_EQ(os_screen_width(), 1920);
    EXPECT_EQ(os_screen_height(), 1080);
    os_display_mode mode = {};
    mode.size = sizeof mode;
    ASSERT_TRUE(os_read_display_mode(&mode));
    EXPECT_EQ(mode.width, 1920u);
    EXPECT_EQ(mode.height, 1080u);
    EXPECT_EQ(mode.bits_per_pixel, 32u);
    EXPECT_NE(mode.refresh_hz, 1u) << "1 names the hardware's default, not a rate";
    os_display_mode short_record = {};
    short_record.size = 8;
    EXPECT_FALSE(os_read_display_mode(&short_record));
    EXPECT_NE(os_change_display_mode(&short_record, os_mode_change_fullscreen),
              os_mode_change_done);

    os_display_mode odd = {};
    odd.size = sizeof odd;
    odd.fields = os_mode_width | os_mode_height | os_mode_bits_per_pixel;
    odd.width = 123;
    odd.height = 45;
    odd.bits_per_pixel = 32;
    EXPECT_EQ(os_change_display_mode(&odd, os_mode_change_fullscreen), os_mode_change_bad_mode);
    EXPECT_EQ(os_change_display_mode(nullptr, 0), os_mode_change_done);
    EXPECT_EQ(os_screen_width(), 1920);
}

// Answers the message box with the given caption, once it shows, by its button.
std::thread answer_box(const char* caption, int button, std::atomic<bool>* answered) {
    return std::thread([=] {
        for (int i = 0; i < 1000 && !*answered; ++i) {
            if (const HWND box = FindWindowA("#32770", caption)) {
                *answered = PostMessageA(box, WM_COMMAND, button, 0);
                return;
            }
            Sleep(10);
        }
    });
}

TEST_F(os_win32, message_boxes_answer_with_the_button_chosen) {
    const struct {
        uint32_t flags;
        int button;
        int32_t answer;
    } cases[] = {
        {os_box_yes_no | os_box_icon_exclamation, IDYES, os_answer_yes},
        {os_box_yes_no | os_box_icon_exclamation, IDNO, os_answer_no},
        {os_box_ok | os_box_icon_stop, IDOK, os_answer_ok},
        {os_box_ok | os_box_icon_information, IDOK, os_answer_ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        std::atomic<bool> answered = false;
        std::thread answer = answer_box("Box Caption", c.button, &answered);
        EXPECT_EQ(os_message_box(os_window{}, "Box text.", "Box Caption", c.flags), c.answer);
        answered = true;
        answer.join();
    }
}

class os_win32_gl : public os_win32 {
  protected:
    void SetUp() override {
        os_win32::SetUp();
        window = make_window();
        ASSERT_NE(window, os_window{});
        device = os_get_device(window);
        ASSERT_NE(device, os_device{});
    }
    void TearDown() override {
        os_gl_make_current(os_device{}, os_gl_context{});
        if (context != os_gl_context{}) os_gl_delete_context(context);
        if (device != os_device{}) os_release_device(window, device);
        os_win32::TearDown();
    }
    os_window window{};
    os_device device{};
    os_gl_context context{};
};

// The intro's own request.
const os_pixel_format_request& intro_request = intro_pixel_format;

TEST_F(os_win32_gl, the_intros_format_and_context_are_had_and_let_go) {
    const int32_t format = os_choose_pixel_format(device, &intro_request);
    ASSERT_GT(format, 0);
    PIXELFORMATDESCRIPTOR got = {};
    ASSERT_GT(DescribePixelFormat(HDC(device), format, sizeof got, &got), 0);
    EXPECT_TRUE(got.dwFlags & PFD_SUPPORT_OPENGL);
    EXPECT_TRUE(got.dwFlags & PFD_DOUBLEBUFFER);
    EXPECT_GE(got.cDepthBits, 16);
    ASSERT_TRUE(os_set_pixel_format(device, format, &intro_request));

    EXPECT_EQ(os_gl_extensions(), nullptr) << "no context is current yet";
    EXPECT_EQ(os_gl_lookup("glGetString"), nullptr);
    context = os_gl_create_context(device);
    ASSERT_NE(context, os_gl_context{});
    EXPECT_EQ(wglGetCurrentContext(), nullptr) << "made, not yet current";
    ASSERT_TRUE(os_gl_make_current(device, context));
    EXPECT_EQ(wglGetCurrentContext(), HGLRC(context));

    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(os_swap_buffers(device));

    ASSERT_TRUE(os_gl_make_current(os_device{}, os_gl_context{}));
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_TRUE(os_gl_delete_context(context));
    context = {};
    EXPECT_TRUE(os_release_device(window, device));
    device = {};
}

TEST_F(os_win32_gl, requests_that_no_format_meets_are_refused) {
    EXPECT_EQ(os_choose_pixel_format(device, nullptr), 0);
    EXPECT_FALSE(os_set_pixel_format(device, 1, nullptr));
    EXPECT_FALSE(os_set_pixel_format(device, 100000, &intro_request));
    EXPECT_EQ(os_gl_create_context(device), os_gl_context{}) << "no format set";
}

TEST_F(os_win32_gl, the_window_systems_swap_control_is_offered_and_works) {
    const int32_t format = os_choose_pixel_format(device, &intro_request);
    ASSERT_TRUE(os_set_pixel_format(device, format, &intro_request));
    context = os_gl_create_context(device);
    ASSERT_TRUE(os_gl_make_current(device, context));

    const char* extensions = os_gl_extensions();
    ASSERT_NE(extensions, nullptr);
    const std::string gl = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    EXPECT_EQ(std::string(extensions).rfind(gl, 0), 0u) << "the GL extensions come first";
    EXPECT_NE(std::strstr(extensions, "WGL_EXT_swap_control"), nullptr) << extensions;
    EXPECT_EQ(os_gl_extensions(), extensions) << "worked out once per context";

    using swap_interval = BOOL(WINAPI*)(int);
    using get_interval = int(WINAPI*)();
    const auto set = reinterpret_cast<swap_interval>(os_gl_lookup("wglSwapIntervalEXT"));
    const auto get = reinterpret_cast<get_interval>(os_gl_lookup("wglGetSwapIntervalEXT"));
    ASSERT_NE(set, nullptr);
    ASSERT_NE(get, nullptr);
    EXPECT_TRUE(set(1));
    EXPECT_EQ(get(), 1);
    EXPECT_TRUE(set(0));
    EXPECT_EQ(get(), 0);

    // OpenGL 1.1 is opengl32.dll's own, which the window system does not list.
    const HMODULE opengl32 = GetModuleHandleA("opengl32.dll");
    EXPECT_EQ(reinterpret_cast<void*>(os_gl_lookup("glGetString")),
              reinterpret_cast<void*>(GetProcAddress(opengl32, "glGetString")));
    EXPECT_EQ(os_gl_lookup("glNoSuchEntryPoint"), nullptr);
    EXPECT_EQ(os_gl_lookup(nullptr), nullptr);
}

TEST_F(os_win32, counters_run_forward_and_the_cursor_counts) {
    int64_t frequency = 0, first = 0, second = 0;
    ASSERT_TRUE(os_counter_frequency(&frequency));
    EXPECT_GT(frequency, 0);
    ASSERT_TRUE(os_read_counter(&first));
    const uint32_t tick = os_tick_ms();
    Sleep(100);
    ASSERT_TRUE(os_read_counter(&second));
    EXPECT_GE(second - first, frequency / 20);
    // The tick moves on in steps of several milliseconds.
    EXPECT_GE(os_tick_ms() - tick, 50u);

    EXPECT_EQ(os_show_cursor(false), -1);
    EXPECT_EQ(os_show_cursor(false), -2);
    EXPECT_EQ(os_show_cursor(true), -1);
    EXPECT_EQ(os_show_cursor(true), 0);
}

} // namespace
