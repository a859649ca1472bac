// The Win32 layer against the system itself (Wine on an X server of the
// test's own), beyond the window services' contract (tests/support/
// window_contract.h, which it runs too): classes with the program's
// resources, the system's key messages and their translation, display modes,
// message boxes, WGL's own, and modal dialogs from the launcher's template
// with its controls and picture.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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
#include "shell/launcher.h"
#include "shell/shell.h"
#include "shell/swap_interval.h"
#include "timeline/display_settings.h"
#include "window_contract.h"

namespace {

struct heard {
    os_window window;
    uint32_t id;
    uintptr_t wparam;
    intptr_t lparam;
};

// What the contract's procedures hear is the contract's to check; these
// windows only need one.
intptr_t test_procedure(os_window w, uint32_t id, uintptr_t wparam, intptr_t lparam) {
    return os_default_procedure(w, id, wparam, lparam);
}

constexpr uint32_t window_style = os_style_popup | os_style_border | os_style_visible |
                                  os_style_clip_siblings | os_style_clip_children;

class os_win32 : public ::testing::Test {
  protected:
    void SetUp() override {
        os_start();
        const os_window_class c = {os_class_own_device, test_procedure,  os_module_instance(),
                                   resource_icon,       resource_cursor, "TestClass"};
        ASSERT_TRUE(os_register_class(&c));
    }
    void TearDown() override {
        for (os_window w : windows)
            if (IsWindow(HWND(w))) os_destroy_window(w);
        os_unregister_class("TestClass", os_module_instance());
        os_unregister_class("OtherClass", os_module_instance());
        window_contract::take_all();
        os_finish();
    }
    os_window make_window(const char* class_name = "TestClass") {
        const os_window w =
            os_create_window(os_ex_style_app_window, class_name, "Test Window", window_style, 10,
                             20, 320, 240, os_window{}, os_module_instance());
        if (w != os_window{}) windows.push_back(w);
        return w;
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

// (Classes named once and needed for windows, each window heard by its own
// class's procedure: the window services' contract, which this layer runs
// too: tests/support/window_contract.h.) A class without art has the
// system's arrow.
TEST_F(os_win32, a_class_without_art_has_the_systems_arrow) {
    const os_window_class plain = {0, test_procedure, os_module_instance(), 0, 0, "OtherClass"};
    ASSERT_TRUE(os_register_class(&plain));
    const os_window p = make_window("OtherClass");
    ASSERT_NE(p, os_window{});
    EXPECT_EQ(HCURSOR(GetClassLongPtrA(HWND(p), GCLP_HCURSOR)), LoadCursorA(nullptr, IDC_ARROW));
}

// (The quit message after the queue, close requests, timers: the contract.)
// A posted key message keeps its data, and translated, it adds its character.
TEST_F(os_win32, a_posted_key_keeps_its_data_and_translated_adds_its_character) {
    const os_window w = make_window();
    ASSERT_NE(w, os_window{});
    window_contract::take_all();
    os_message m;
    ASSERT_TRUE(PostMessageA(HWND(w), WM_KEYDOWN, 'A', 0x001E0001));
    ASSERT_TRUE(os_peek_message(&m));
    ASSERT_EQ(m.id, os_msg_key_down);
    EXPECT_EQ(m.lparam, 0x001E0001);
    EXPECT_TRUE(os_translate_message(&m));
    os_dispatch_message(&m);
    ASSERT_TRUE(os_peek_message(&m));
    EXPECT_EQ(m.id, os_msg_char);
    EXPECT_TRUE(m.wparam == 'a' || m.wparam == 'A') << m.wparam;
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

// (Pixel formats refused and set once, contexts current once made so: the
// contract.) The intro's request finds a double-buffered OpenGL format with
// a depth buffer, and WGL's current context is the one made current.
TEST_F(os_win32_gl, the_intros_format_and_context_are_wgls) {
    const int32_t format = os_choose_pixel_format(device, &intro_request);
    ASSERT_GT(format, 0);
    PIXELFORMATDESCRIPTOR got = {};
    ASSERT_GT(DescribePixelFormat(HDC(device), format, sizeof got, &got), 0);
    EXPECT_TRUE(got.dwFlags & PFD_SUPPORT_OPENGL);
    EXPECT_TRUE(got.dwFlags & PFD_DOUBLEBUFFER);
    EXPECT_GE(got.cDepthBits, 16);
    ASSERT_TRUE(os_set_pixel_format(device, format, &intro_request));

    context = os_gl_create_context(device);
    ASSERT_NE(context, os_gl_context{});
    EXPECT_EQ(wglGetCurrentContext(), nullptr) << "made, not yet current";
    ASSERT_TRUE(os_gl_make_current(device, context));
    EXPECT_EQ(wglGetCurrentContext(), HGLRC(context));
    ASSERT_TRUE(os_gl_make_current(os_device{}, os_gl_context{}));
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
}

// Offered (the contract's), it is the window system's, with its reading of
// the interval; the extensions are GL's and then the window system's.
TEST_F(os_win32_gl, the_window_systems_swap_control_is_the_systems_own) {
    const int32_t format = os_choose_pixel_format(device, &intro_request);
    ASSERT_TRUE(os_set_pixel_format(device, format, &intro_request));
    context = os_gl_create_context(device);
    ASSERT_TRUE(os_gl_make_current(device, context));

    const char* extensions = os_gl_extensions();
    ASSERT_NE(extensions, nullptr);
    const std::string gl = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    EXPECT_EQ(std::string(extensions).rfind(gl, 0), 0u) << "the GL extensions come first";

    using swap_interval = BOOL(WINAPI*)(int);
    using get_interval = int(WINAPI*)();
    const auto set = reinterpret_cast<swap_interval>(os_gl_lookup("wglSwapIntervalEXT"));
    const auto get = reinterpret_cast<get_interval>(os_gl_lookup("wglGetSwapIntervalEXT"));
    ASSERT_NE(set, nullptr);
    ASSERT_NE(get, nullptr);
    set(1);
    EXPECT_EQ(get(), 1);
    set(0);
    EXPECT_EQ(get(), 0);

    // OpenGL 1.1 is opengl32.dll's own, which the window system does not list.
    const HMODULE opengl32 = GetModuleHandleA("opengl32.dll");
    EXPECT_EQ(reinterpret_cast<void*>(os_gl_lookup("glGetString")),
              reinterpret_cast<void*>(GetProcAddress(opengl32, "glGetString")));
    EXPECT_EQ(os_gl_lookup("glNoSuchEntryPoint"), nullptr);
}

// The driver's own window-system extensions, as it lists them.
std::string driver_wgl_extensions() {
    using extensions_arb = const char*(WINAPI*)(HDC);
    const auto arb = reinterpret_cast<extensions_arb>(
        reinterpret_cast<void*>(wglGetProcAddress("wglGetExtensionsStringARB")));
    const char* wgl = arb ? arb(wglGetCurrentDC()) : nullptr;
    return wgl ? wgl : "";
}

// Over the driver's own swap control (Wine's has one) the swap keeps its
// interval: 30 swaps at an interval of 1 take at least half a second's worth
// of 60 Hz refreshes (only a lower bound, which a busy machine cannot break).
TEST_F(os_win32_gl, swap_control_paces_over_the_drivers_own) {
    const int32_t format = os_choose_pixel_format(device, &intro_request);
    ASSERT_TRUE(os_set_pixel_format(device, format, &intro_request));
    context = os_gl_create_context(device);
    ASSERT_TRUE(os_gl_make_current(device, context));

    const std::string driver = driver_wgl_extensions();
    const bool driver_has =
        (" " + driver + " ").find(" WGL_EXT_swap_control ") != std::string::npos;
    EXPECT_TRUE(driver_has) << "Wine's driver lists no swap control: " << driver;

    const std::string offered = os_gl_extensions();
    ASSERT_NE(offered.find("WGL_EXT_swap_control"), std::string::npos) << offered;
    using swap_interval = BOOL(WINAPI*)(int);
    const auto set = reinterpret_cast<swap_interval>(os_gl_lookup("wglSwapIntervalEXT"));
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(set(1));
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(os_swap_buffers(device));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    EXPECT_GE(seconds, 0.4) << "30 swaps at an interval of 1 did not wait for refreshes";
    EXPECT_TRUE(set(0));
}

// A driver that offers no swap control, as Windows' own software GL offers
// no window-system extensions at all: this program's imports of the GL
// lookups are turned, for the test, to ones that hide them (the swap
// interval's entry points, the window system's extension lists, and the
// window-system names in GL's own list). Wine's driver cannot be set up so.
namespace hidden_driver {
using lookup_t = PROC(WINAPI*)(LPCSTR);
using string_t = const GLubyte*(WINAPI*)(GLenum);
lookup_t real_lookup = nullptr;
string_t real_string = nullptr;
std::string kept;

PROC WINAPI lookup(LPCSTR name) {
    for (const char* hidden : {"wglSwapIntervalEXT", "wglGetSwapIntervalEXT",
                               "wglGetExtensionsStringARB", "wglGetExtensionsStringEXT"})
        if (name && std::strcmp(name, hidden) == 0) return nullptr;
    return real_lookup(name);
}

const GLubyte* WINAPI string(GLenum what) {
    const GLubyte* s = real_string(what);
    if (what != GL_EXTENSIONS || !s) return s;
    kept.clear();
    const std::string all = reinterpret_cast<const char*>(s);
    for (size_t at = 0; at < all.size();) {
        size_t end = all.find(' ', at);
        if (end == std::string::npos) end = all.size();
        const std::string word = all.substr(at, end - at);
        if (!word.empty() && word.rfind("WGL_", 0) != 0) kept += (kept.empty() ? "" : " ") + word;
        at = end + 1;
    }
    return reinterpret_cast<const GLubyte*>(kept.c_str());
}

// Points this program's import of DLL's NAME at HOOK; the old entry in
// *ORIGINAL. False when the program does not import it.
bool patch(const char* dll, const char* name, void* hook, void** original) {
    auto* base = reinterpret_cast<uint8_t*>(GetModuleHandleA(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         d->Name; ++d) {
        if (_stricmp(reinterpret_cast<const char*>(base + d->Name), dll) != 0) continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(
            base + (d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk));
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* by_name =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), name) != 0) continue;
            DWORD was = 0;
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &was);
            *original = reinterpret_cast<void*>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(hook);
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, was, &was);
            return true;
        }
    }
    return false;
}

// Hidden for as long as it lives.
struct scope {
    bool ok = false;
    scope() {
        void* l = nullptr;
        void* s = nullptr;
        ok = patch("opengl32.dll", "wglGetProcAddress", reinterpret_cast<void*>(&lookup), &l) &&
             patch("opengl32.dll", "glGetString", reinterpret_cast<void*>(&string), &s);
        real_lookup = reinterpret_cast<lookup_t>(l);
        real_string = reinterpret_cast<string_t>(s);
    }
    ~scope() {
        void* unused = nullptr;
        if (real_lookup)
            patch("opengl32.dll", "wglGetProcAddress", reinterpret_cast<void*>(real_lookup),
                  &unused);
        if (real_string)
            patch("opengl32.dll", "glGetString", reinterpret_cast<void*>(real_string), &unused);
    }
};
} // namespace hidden_driver

// With VSync ticked on such a driver the intro's own set_swap_interval finds
// our swap control, and the swap waits: 30 swaps take at least half a
// second's worth of 60 Hz refreshes (a lower bound only).
TEST_F(os_win32_gl, a_driver_without_swap_control_still_gets_a_paced_swap) {
    const hidden_driver::scope hidden;
    ASSERT_TRUE(hidden.ok) << "the GL lookups are not this program's imports";
    const int32_t format = os_choose_pixel_format(device, &intro_request);
    ASSERT_TRUE(os_set_pixel_format(device, format, &intro_request));
    context = os_gl_create_context(device);
    ASSERT_TRUE(os_gl_make_current(device, context));
    ASSERT_EQ(wglGetProcAddress("wglSwapIntervalEXT"), nullptr) << "the driver's is not hidden";
    ASSERT_EQ(std::strstr(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), "WGL_"),
              nullptr);

    swap_interval_reset();
    set_swap_interval(1);
    ASSERT_NE(swap_interval_entry, nullptr) << "no swap control was found: " << os_gl_extensions();
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(os_swap_buffers(device));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    EXPECT_GE(seconds, 0.4) << "30 swaps at an interval of 1 did not wait for refreshes";
    set_swap_interval(0);
    swap_interval_reset();
}

// --- Dialogs -----------------------------------------------------------------

// What a dialog procedure heard, in order.
std::vector<heard> dialog_heard;
// Run on the dialog's own thread once it is shown and its modal loop runs:
// what the user does there. The system shows a dialog once its queue is
// empty, so the script waits for that on a timer.
void (*dialog_script)(HWND dialog) = nullptr;
constexpr UINT_PTR script_timer = 77;

// Hears everything, hands it on to the launcher's procedure, and starts the
// script once the dialog is shown.
intptr_t recording_launcher(os_window dialog, uint32_t id, uintptr_t wparam, intptr_t lparam) {
    dialog_heard.push_back({dialog, id, wparam, lparam});
    if (id == os_msg_timer && wparam == script_timer) {
        if (!IsWindowVisible(HWND(dialog))) return true;
        KillTimer(HWND(dialog), script_timer);
        if (dialog_script) dialog_script(HWND(dialog));
        return true;
    }
    const intptr_t answer = launcher_dialog_procedure(dialog, id, wparam, lparam);
    if (id == os_msg_init_dialog) SetTimer(HWND(dialog), script_timer, 10, nullptr);
    return answer;
}

std::vector<const heard*> heard_of(uint32_t id) {
    std::vector<const heard*> found;
    for (const heard& h : dialog_heard)
        if (h.id == id) found.push_back(&h);
    return found;
}

class os_win32_dialog : public ::testing::Test {
  protected:
    void SetUp() override {
        os_start();
        dialog_heard.clear();
        dialog_script = nullptr;
        display_settings_reset();
        shell_reset();
        launcher_reset();
        launcher_fill_template(block);
    }
    void TearDown() override {
        launcher_reset();
        os_finish();
    }
    intptr_t run_launcher(void (*script)(HWND)) {
        dialog_script = script;
        return os_dialog_box_indirect(os_module_instance(), block, os_window{}, recording_launcher,
                                      1234);
    }
    alignas(4) uint8_t block[launcher_template_size] = {};
};

struct control_row {
    int id;
    const char* class_name;
    const char* text;
    LONG style;
    RECT place; // left, top, right, bottom in the client area
};

// The launcher's table, in Tab's order: made VSync, FullScreen, Retro!, or
// Die!, the picture, each button a tab stop, and put Retro!, or Die!,
// FullScreen, VSync. Retro! was made a push button; the dialog made it its
// default one.
const control_row launcher_table[] = {
    {launcher_id_retro,
     "Button",
     "Retro!",
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
     {110, 80, 190, 110}},
    {launcher_id_die,
     "Button",
     "or Die!",
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
     {238, 80, 318, 110}},
    {launcher_id_fullscreen,
     "Button",
     "FullScreen",
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
     {176, 20, 266, 35}},
    {launcher_id_vsync,
     "Button",
     "VSync",
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
     {176, 50, 236, 65}},
    {launcher_id_picture,
     "Static",
     "",
     WS_CHILD | WS_VISIBLE | SS_BITMAP | SS_REALSIZEIMAGE | SS_CENTERIMAGE | SS_SUNKEN,
     {10, 5, 85, 115}},
};

HWND fullscreen_box = nullptr;

void look_at_the_launcher(HWND dialog) {
    char class_name[64] = "";
    GetClassNameA(dialog, class_name, sizeof class_name);
    EXPECT_STREQ(class_name, "#32770") << "the system's dialog class";
    wchar_t title[64] = L"";
    GetWindowTextW(dialog, title, 64);
    EXPECT_EQ(std::wstring(title), L"Amiga Cracktro Remake");
    EXPECT_TRUE(IsWindowVisible(dialog));

    // The template's style, and the frame that a modal frame gives.
    const LONG style = GetWindowLongA(dialog, GWL_STYLE);
    const LONG wanted = LONG(launcher_dialog_style);
    EXPECT_EQ(style & wanted, wanted) << std::hex << style;
    EXPECT_TRUE(GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME) << "not resizable";

    // 180 x 60 dialog units of the System font's 8 x 16 base units, the
    // whole dialog centred on the screen.
    EXPECT_EQ(LOWORD(GetDialogBaseUnits()), 8);
    EXPECT_EQ(HIWORD(GetDialogBaseUnits()), 16);
    RECT client, window;
    ASSERT_TRUE(GetClientRect(dialog, &client));
    EXPECT_EQ(client.right, 360);
    EXPECT_EQ(client.bottom, 120);
    ASSERT_TRUE(GetWindowRect(dialog, &window));
    EXPECT_EQ(window.left, (1920 - (window.right - window.left)) / 2);
    EXPECT_EQ(window.top, (1080 - (window.bottom - window.top)) / 2);

    // The program's icon, big and small, where the dialog class has none.
    const HINSTANCE instance =
        reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dialog, GWLP_HINSTANCE));
    const int big = GetSystemMetrics(SM_CXICON);
    const HANDLE program_icon =
        LoadImageA(instance, MAKEINTRESOURCEA(102), IMAGE_ICON, big, big, LR_SHARED);
    ASSERT_NE(program_icon, nullptr);
    EXPECT_EQ(reinterpret_cast<HANDLE>(SendMessageA(dialog, WM_GETICON, ICON_BIG, 0)),
              program_icon);
    EXPECT_NE(SendMessageA(dialog, WM_GETICON, ICON_SMALL, 0), 0);

    // Retro! has the focus and is the default button.
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, launcher_id_retro));
    EXPECT_EQ(LOWORD(SendMessageA(dialog, DM_GETDEFID, 0, 0)), launcher_id_retro);

    // The controls of the table, in Tab's order, where it puts them.
    HWND child = GetWindow(dialog, GW_CHILD);
    for (const control_row& row : launcher_table) {
        SCOPED_TRACE(row.text);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child, GetDlgItem(dialog, row.id));
        GetClassNameA(child, class_name, sizeof class_name);
        EXPECT_STREQ(class_name, row.class_name);
        char text[64] = "";
        GetWindowTextA(child, text, sizeof text);
        EXPECT_STREQ(text, row.text);
        EXPECT_EQ(GetWindowLongA(child, GWL_STYLE), row.style);
        RECT r;
        GetWindowRect(child, &r);
        MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, row.place.left);
        EXPECT_EQ(r.top, row.place.top);
        EXPECT_EQ(r.right, row.place.right);
        EXPECT_EQ(r.bottom, row.place.bottom);
        child = GetWindow(child, GW_HWNDNEXT);
    }
    EXPECT_EQ(child, nullptr) << "no other controls";

    // Check marks as set at initialisation, and through the layer's calls.
    const HWND vsync = GetDlgItem(dialog, launcher_id_vsync);
    const HWND fullscreen = GetDlgItem(dialog, launcher_id_fullscreen);
    EXPECT_EQ(SendMessageA(vsync, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageA(fullscreen, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    fullscreen_box = fullscreen;
    const os_window box = os_window(reinterpret_cast<uintptr_t>(fullscreen));
    EXPECT_EQ(os_send_control_message(box, os_msg_button_set_check, os_check_checked, 0), 0);
    EXPECT_EQ(os_send_control_message(box, os_msg_button_get_check, 0, 0),
              intptr_t(os_check_checked));
    os_send_control_message(box, os_msg_button_set_check, os_check_unchecked, 0);
    EXPECT_EQ(SendMessageA(fullscreen, BM_GETCHECK, 0, 0), BST_UNCHECKED);

    // Bitmap 103 in the picture, still device-independent: 75 x 110, 24 bits.
    const HWND picture = GetDlgItem(dialog, launcher_id_picture);
    const auto shown = HBITMAP(SendMessageA(picture, STM_GETIMAGE, IMAGE_BITMAP, 0));
    ASSERT_NE(shown, nullptr);
    DIBSECTION dib = {};
    ASSERT_EQ(GetObjectA(shown, sizeof dib, &dib), int(sizeof dib)) << "not a DIB section";
    EXPECT_EQ(dib.dsBm.bmWidth, 75);
    EXPECT_EQ(dib.dsBm.bmHeight, 110);
    EXPECT_EQ(dib.dsBm.bmBitsPixel, 24);

    // Commands: each click on the FullScreen box turns the flag and the mark;
    // Escape's command is none of the launcher's, and leaves it open.
    SendMessageA(fullscreen, BM_CLICK, 0, 0);
    EXPECT_TRUE(display_settings.fullscreen);
    EXPECT_EQ(SendMessageA(fullscreen, BM_GETCHECK, 0, 0), BST_CHECKED);
    SendMessageA(fullscreen, BM_CLICK, 0, 0);
    EXPECT_FALSE(display_settings.fullscreen);
    EXPECT_EQ(SendMessageA(fullscreen, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_FALSE(exit_requested);

    // The system menu's Close: a close request, which ends it.
    PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
}

TEST_F(os_win32_dialog, the_launchers_template_and_controls_make_the_dialog_of_its_table) {
    EXPECT_EQ(run_launcher(look_at_the_launcher), 0);
    ASSERT_FALSE(dialog_heard.empty());
    EXPECT_TRUE(exit_requested) << "closed";
    EXPECT_TRUE(display_settings.vsync);
    EXPECT_FALSE(display_settings.fullscreen);

    // Initialisation first, with the caller's value; the clicks as commands
    // from their box; the close request last; and the dialog gone.
    const os_window dialog = dialog_heard.front().window;
    EXPECT_FALSE(IsWindow(HWND(dialog)));
    for (const heard& h : dialog_heard) EXPECT_EQ(h.window, dialog);
    const std::vector<const heard*> init = heard_of(os_msg_init_dialog);
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0]->lparam, 1234);
    const std::vector<const heard*> commands = heard_of(os_msg_command);
    ASSERT_EQ(commands.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(os_command_id(commands[size_t(i)]->wparam), uint32_t(launcher_id_fullscreen));
        EXPECT_EQ(os_command_notification(commands[size_t(i)]->wparam), os_button_clicked);
        EXPECT_EQ(HWND(commands[size_t(i)]->lparam), fullscreen_box) << "from the box";
    }
    EXPECT_EQ(os_command_id(commands[2]->wparam), uint32_t(os_id_cancel));
    const std::vector<const heard*> close = heard_of(os_msg_close);
    ASSERT_EQ(close.size(), 1u);
    EXPECT_GT(close[0], commands[2]);
}

TEST_F(os_win32_dialog, every_way_out_ends_the_dialog_with_its_flag) {
    const struct {
        const char* way;
        void (*script)(HWND);
        bool leaves;
    } cases[] = {
        {"Retro!", [](HWND d) { SendMessageA(GetDlgItem(d, launcher_id_retro), BM_CLICK, 0, 0); },
         false},
        {"or Die!", [](HWND d) { SendMessageA(GetDlgItem(d, launcher_id_die), BM_CLICK, 0, 0); },
         true},
        {"Alt+F4", [](HWND d) { PostMessageA(d, WM_SYSCOMMAND, SC_CLOSE, 0); }, true},
        {"FullScreen, then Retro!",
         [](HWND d) {
             SendMessageA(GetDlgItem(d, launcher_id_fullscreen), BM_CLICK, 0, 0);
             SendMessageA(GetDlgItem(d, launcher_id_retro), BM_CLICK, 0, 0);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        dialog_heard.clear();
        shell_reset();
        display_settings_reset();
        EXPECT_EQ(run_launcher(c.script), 0);
        EXPECT_EQ(exit_requested, c.leaves);
        EXPECT_EQ(display_settings.fullscreen, std::strstr(c.way, "FullScreen") != nullptr);
        ASSERT_FALSE(dialog_heard.empty());
        EXPECT_FALSE(IsWindow(HWND(dialog_heard.front().window)));
        launcher_reset();
    }
}

intptr_t ends_at_once(os_window dialog, uint32_t id, uintptr_t, intptr_t lparam) {
    dialog_heard.push_back({dialog, id, 0, lparam});
    if (id == os_msg_init_dialog) os_end_dialog(dialog, lparam);
    return false;
}

// Opens a second dialog from the first one's initialisation, and ends the
// first with what the second gave.
alignas(4) uint8_t inner_block[launcher_template_size] = {};
std::vector<heard> outer_heard;
intptr_t opens_another(os_window dialog, uint32_t id, uintptr_t, intptr_t) {
    outer_heard.push_back({dialog, id, 0, 0});
    if (id == os_msg_init_dialog) {
        const intptr_t inner =
            os_dialog_box_indirect(os_module_instance(), inner_block, dialog, ends_at_once, 7);
        os_end_dialog(dialog, inner + 1);
    }
    return false;
}

TEST_F(os_win32_dialog, the_result_is_the_ends_and_each_dialog_hears_its_own_procedure) {
    EXPECT_EQ(os_dialog_box_indirect(os_module_instance(), block, os_window{}, ends_at_once, 42),
              42);
    ASSERT_FALSE(dialog_heard.empty());
    EXPECT_FALSE(IsWindow(HWND(dialog_heard.front().window)));

    dialog_heard.clear();
    outer_heard.clear();
    launcher_fill_template(inner_block);
    EXPECT_EQ(os_dialog_box_indirect(os_module_instance(), block, os_window{}, opens_another, 0),
              8);
    ASSERT_FALSE(dialog_heard.empty());
    ASSERT_FALSE(outer_heard.empty());
    EXPECT_NE(dialog_heard.front().window, outer_heard.front().window);
    for (const heard& h : dialog_heard) EXPECT_EQ(h.window, dialog_heard.front().window);
    for (const heard& h : outer_heard) EXPECT_EQ(h.window, outer_heard.front().window);

    // Nothing to make a dialog of: no procedure is ever called.
    dialog_heard.clear();
    EXPECT_EQ(os_dialog_box_indirect(os_module_instance(), nullptr, os_window{}, ends_at_once, 1),
              -1);
    EXPECT_EQ(os_dialog_box_indirect(os_module_instance(), block, os_window{}, nullptr, 1), -1);
    EXPECT_TRUE(dialog_heard.empty());
    EXPECT_FALSE(os_end_dialog(os_window{}, 0));
}

TEST_F(os_win32_dialog, pictures_and_controls_that_cannot_be_had) {
    const os_image picture = os_load_image(os_module_instance(), launcher_picture_resource,
                                           os_image_bitmap, 0, 0, os_image_create_dib_section);
    ASSERT_NE(picture, os_image{});
    EXPECT_TRUE(os_delete_image(picture));
    EXPECT_EQ(os_load_image(os_module_instance(), 999, os_image_bitmap, 0, 0,
                            os_image_create_dib_section),
              os_image{});
    EXPECT_FALSE(os_delete_image(os_image{}));
    EXPECT_EQ(os_create_control(0, "NoSuchClass", "x", os_style_child, 0, 0, 10, 10, os_window{}, 1,
                                os_module_instance()),
              os_window{});
    EXPECT_EQ(os_send_control_message(os_window{}, os_msg_button_get_check, 0, 0), 0);

    // The template's memory and its title.
    const os_global_memory memory = os_global_alloc(os_memory_zero_init, 64);
    ASSERT_NE(memory, os_global_memory{});
    auto* bytes = static_cast<uint8_t*>(os_global_lock(memory));
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(bytes[i], 0) << i;
    os_global_unlock(memory);
    EXPECT_EQ(os_global_free(memory), os_global_memory{});
    uint16_t title[launcher_title_units];
    EXPECT_EQ(os_ansi_to_utf16(launcher_title, -1, title, launcher_title_units), 22);
    EXPECT_EQ(title[0], 'A');
    EXPECT_EQ(title[21], 0);
    EXPECT_EQ(os_ansi_to_utf16(launcher_title, -1, nullptr, 0), 22);
    EXPECT_EQ(os_ansi_to_utf16(launcher_title, -1, title, 5), 0) << "does not fit";
}

} // namespace
