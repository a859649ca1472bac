// The portable core's own rules, over a fake backend (the driver hooks are
// defined here): the windows' slot table (making and destroying, the
// full-screen rule, the focus and the cursor's count), the window timers'
// table (one timer a window and id, eight at most, gone with their window and
// at the finish, and the message a tick makes), and devices with the pixel
// format requests a window can take.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/gl_driver.h"
#include "platform/core/window_driver.h"

namespace {

// The fake backend: its system timers are slots that run at an interval, and
// what it was asked is logged. fake_reset() makes windows 1 to 4 be there
// (the core's slots used), as though made; a test takes one away by its slot.
struct fake_backend {
    // The defaults describe a backend that agrees to whatever it is asked, so assigning {} to the
    // fake restores that and a test changes just the answer it is about.
    bool started = true;
    bool fullscreen_pending = false;
    int32_t fullscreen_width = 0, fullscreen_height = 0;
    bool windows_open = true;
    bool timers_start = true;
    // Indexed by the core's timer slot. Since 0 means stopped here, a timer running at interval 0
    // could not be told from an idle one; the core asks for 1 when it is given 0.
    uint32_t running[core_max_timers] = {}; // the interval, 0 for stopped
    bool format_taken = true;
    bool fill_taken = true;
    // Entries stand in call order, so comparing the whole log checks both the order of the calls
    // and that no further logged call was made.
    std::vector<std::string> log;
};
fake_backend fake;

// A handle is its slot's index plus one: w1 lives in core_windows[0] and w2 in core_windows[1].
// The driver hooks and the log use the index, the os_ calls use the handle.
const os_window w1 = os_window(1), w2 = os_window(2);

// The slots are marked by hand, without os_create_window, so no class or procedure is needed and
// the log starts empty. The core's timer table is not touched: call core_timer_finish before
// resetting, or the core could later stop a timer in a slot the fake now holds as idle.
void fake_reset() {
    fake = {};
    for (core_window& w : core_windows) w = {};
    for (core_window& w : core_windows) w.used = true;
}

} // namespace

// The hooks stand outside the unnamed namespace because the core has to link to them from its own
// source files.
bool window_driver_started() {
    return fake.started;
}

// The size is written even when no mode is pending, so a test can offer a matching size and show
// that the pending answer alone decides.
bool window_driver_fullscreen_mode(int32_t* width, int32_t* height) {
    *width = fake.fullscreen_width;
    *height = fake.fullscreen_height;
    return fake.fullscreen_pending;
}

bool window_driver_open(int w, const char* title, uint32_t) {
    // The full-screen mark is read from the core's slot during the call, so the log also shows
    // that the core settles that flag before it opens the window.
    fake.log.push_back("open " + std::to_string(w) + " " + title +
                       (core_windows[w].fullscreen ? " full screen" : ""));
    return fake.windows_open;
}

// Reached once the window's procedure has accepted the create message: a refused window logs "open
// 0 title" and "close 0" with no "created 0" between them.
void window_driver_created(int w, uint32_t) {
    fake.log.push_back("created " + std::to_string(w));
}

void window_driver_close(int w) {
    fake.log.push_back("close " + std::to_string(w));
}

void window_driver_focus(int w) {
    fake.log.push_back("focus " + std::to_string(w));
}

// Logs what the core asks for at each call, even where the visibility does not change, so hiding
// twice leaves two entries.
void window_driver_show_cursor(bool visible) {
    fake.log.push_back(visible ? "cursor shown" : "cursor hidden");
}

// These four have to be defined for the program to link, but leave nothing in the log.
void window_driver_class_made(int) {}
void window_driver_class_freed(int) {}
void window_driver_minimise(os_window) {}
void window_driver_restore(os_window) {}

bool window_driver_adopt(int w, uint64_t native, int32_t* width, int32_t* height) {
    // Logged before the refusal below, so a refused adoption still shows that the system was
    // asked.
    fake.log.push_back("adopt " + std::to_string(w) + " " + std::to_string(native));
    if (!fake.windows_open) return false;
    *width = int32_t(native & 0xFFFF);
    *height = int32_t(native >> 16 & 0xFFFF);
    return true;
}

// The place is passed both ways. It comes in as the rectangle to go back to; filling overwrites it
// with the screen's, and putting back leaves it alone, so the core gets its own saved place again.
bool window_driver_fill_screen(int w, bool fill, int32_t* x, int32_t* y, int32_t* width,
                               int32_t* height) {
    fake.log.push_back((fill ? "fill " : "put back ") + std::to_string(w) + " to " +
                       std::to_string(*x) + "," + std::to_string(*y) + " " +
                       std::to_string(*width) + "x" + std::to_string(*height));
    // A refusal leaves the four values as they came, which lets the test check that the core's
    // window keeps its size.
    if (!fake.fill_taken) return false;
    // The commas make the four assignments one statement, so all of them hang on the if.
    if (fill) *x = 0, *y = 0, *width = 1920, *height = 1080;
    return true;
}

bool window_driver_start_timer(int t, uint32_t milliseconds) {
    fake.log.push_back("start " + std::to_string(t) + " " + std::to_string(milliseconds));
    // A refused start leaves the slot at 0, so if the core then stopped it, the check in
    // window_driver_stop_timer would fail.
    if (!fake.timers_start) return false;
    // The core has to stop a slot before it starts it again. Checking it here covers each start in
    // each test, not just those whose log is compared.
    EXPECT_EQ(fake.running[t], 0u) << "slot " << t << " started twice";
    fake.running[t] = milliseconds;
    return true;
}

void window_driver_stop_timer(int t) {
    fake.log.push_back("stop " + std::to_string(t));
    EXPECT_NE(fake.running[t], 0u) << "slot " << t << " stopped while not running";
    fake.running[t] = 0;
}

// The window is a slot index, so a request on os_device(2) is logged as "set format 1".
bool gl_driver_set_pixel_format(int window, const os_pixel_format_request& request) {
    fake.log.push_back("set format " + std::to_string(window) + " depth " +
                       std::to_string(request.depth_bits));
    return fake.format_taken;
}

namespace {

class core_timers : public ::testing::Test {
  protected:
    void SetUp() override { fake_reset(); }
    // Finishing after each test and then looking at the fake's own slots catches a system timer
    // that the core has lost track of, whatever the test itself checked.
    void TearDown() override {
        core_timer_finish();
        for (const uint32_t r : fake.running) EXPECT_EQ(r, 0u) << "a timer outlived the finish";
    }
    static int running() {
        int n = 0;
        // The comparison binds tighter than the addition, so each running slot adds 1, whatever
        // its interval.
        for (const uint32_t r : fake.running) n += r != 0;
        return n;
    }
    // The timer a tick of slot `t` reports, {} for none.
    static os_message tick(int t) {
        // A message id of 0 stands for no message in these tests. On a refusal a fresh empty
        // message is returned, so nothing the core may have written to m can leak through.
        os_message m{};
        if (!core_timer_message(t, &m)) return {};
        return m;
    }
};

TEST_F(core_timers, the_same_id_on_the_same_window_starts_afresh_and_others_are_their_own) {
    ASSERT_TRUE(os_set_timer(w1, 7, 10));
    ASSERT_TRUE(os_set_timer(w1, 7, 20));
    // The old system timer is stopped before the new one starts, and slot 0 is used again. The two
    // calls leave one timer at 20, not two.
    EXPECT_EQ((std::vector<std::string>{"start 0 10", "stop 0", "start 0 20"}), fake.log);
    EXPECT_EQ(running(), 1);
    ASSERT_TRUE(os_set_timer(w2, 7, 30)) << "another window's 7 is another timer";
    ASSERT_TRUE(os_set_timer(w1, 8, 40)) << "another id is another timer";
    EXPECT_EQ(running(), 3);
    // Slot 0 still runs at 20, so neither the same id on w2 nor the other id on w1 disturbed it.
    EXPECT_EQ(fake.running[0], 20u);

    EXPECT_TRUE(os_kill_timer(w1, 7));
    EXPECT_FALSE(os_kill_timer(w1, 7)) << "killed already";
    EXPECT_FALSE(os_kill_timer(w1, 99)) << "never set";
    EXPECT_FALSE(os_kill_timer(w2, 8)) << "that id is another window's";
    EXPECT_FALSE(os_kill_timer(os_window{}, 7));
    EXPECT_EQ(running(), 2);
}

TEST_F(core_timers, eight_timers_at_most_and_a_freed_slot_serves_again) {
    // The ids start at 0 on purpose: 0 is an ordinary id and must not be mistaken for a free slot.
    // Id n lands in slot n, which the checks on slot 5 below rely on.
    for (uintptr_t id = 0; id < core_max_timers; id++) ASSERT_TRUE(os_set_timer(w1, id, 5));
    // Forgets the eight starts, so an empty log after the refusals means the backend was not
    // asked.
    fake.log.clear();
    EXPECT_FALSE(os_set_timer(w1, 100, 5));
    EXPECT_FALSE(os_set_timer(w2, 0, 5));
    EXPECT_TRUE(fake.log.empty()) << "no system timer was asked for";
    // The core has to look for the same window and id before it gives up for want of a free slot,
    // or a full table would refuse to change an interval.
    EXPECT_TRUE(os_set_timer(w1, 3, 6)) << "the same timer again needs no new slot";
    ASSERT_TRUE(os_kill_timer(w1, 5));
    EXPECT_TRUE(os_set_timer(w2, 0, 5));
    EXPECT_EQ(tick(5).window, w2) << "in the slot that was freed";
    EXPECT_EQ(running(), core_max_timers);
}

TEST_F(core_timers, a_timer_needs_a_window_a_system_timer_and_ticks_at_least_every_millisecond) {
    const struct {
        const char* what;
        os_window window;
        bool timers_start;
        uint32_t milliseconds;
        bool set;
        std::vector<std::string> log;
    } cases[] = {
        {"no window", os_window{}, true, 10, false, {}},
        {"a window that is not there", os_window(9), true, 10, false, {}},
        {"a window on its way out", os_window(3), true, 10, false, {}},
        {"a system that cannot", w1, false, 10, false, {"start 0 10"}},
        {"no interval", w1, true, 0, true, {"start 0 1"}},
        {"an interval", w1, true, 16, true, {"start 0 16"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake_reset();
        // Slot 2 is os_window(3), the window on its way out in the third row. In the other rows it
        // makes no difference.
        core_windows[2].used = false;
        fake.timers_start = c.timers_start;
        EXPECT_EQ(os_set_timer(c.window, 7, c.milliseconds), c.set);
        // In the row where the system cannot, the log holds the start and no stop: a timer that
        // never ran must not be stopped. Each later row starts in slot 0 again.
        EXPECT_EQ(fake.log, c.log);
        EXPECT_EQ(os_kill_timer(c.window, 7), c.set) << "a timer that did not start is no timer";
        // Empties the core's table before the next row's fake_reset wipes the fake's, so the two
        // cannot disagree about what is running.
        core_timer_finish();
    }
}

TEST_F(core_timers, a_tick_is_its_windows_timer_message_while_both_are_there) {
    ASSERT_TRUE(os_set_timer(w1, 7, 10));
    // The wide id shows that it reaches wparam whole, not cut to 16 bits.
    ASSERT_TRUE(os_set_timer(w2, 0x12345678, 10));
    const os_message m = tick(1);
    EXPECT_EQ(m.window, w2);
    EXPECT_EQ(m.id, uint32_t(os_msg_timer));
    EXPECT_EQ(m.wparam, 0x12345678u);
    EXPECT_EQ(m.lparam, 0);
    EXPECT_EQ(tick(0).wparam, 7u);

    EXPECT_EQ(tick(2).id, 0u) << "a free slot";
    // -1 and core_max_timers are the nearest values outside the table on either side; both must be
    // turned away before they are used as an index.
    EXPECT_EQ(tick(-1).id, 0u);
    EXPECT_EQ(tick(core_max_timers).id, 0u);
    ASSERT_TRUE(os_kill_timer(w1, 7));
    EXPECT_EQ(tick(0).id, 0u) << "a tick that outlived its timer";
    // The timer in slot 1 still runs here, but its window's slot is no longer used, and that alone
    // withholds the message. The finish in TearDown stops the timer.
    core_windows[1].used = false;
    EXPECT_EQ(tick(1).id, 0u) << "its window is on its way out";
}

// Ticks marked due (the page's way): one message a timer however many ticks
// it missed, in slot order, and none for a timer killed or set afresh, or
// whose window went, after it ticked.
TEST_F(core_timers, due_ticks_make_one_message_a_timer_and_none_once_it_is_gone) {
    os_message m{};
    EXPECT_FALSE(core_take_due_timer(&m)) << "nothing ticked";
    ASSERT_TRUE(os_set_timer(w1, 7, 1));
    ASSERT_TRUE(os_set_timer(w2, 8, 1));
    // Slot 1 ticks five times and before slot 0, yet the ids come out as 7, 8: a tick sets a mark
    // and does not queue, and the marks are taken from the lowest slot up.
    for (int i = 0; i < 5; i++) core_timer_due(1);
    core_timer_due(0);
    core_timer_due(5); // a free slot: nothing
    std::vector<uintptr_t> ids;
    // Taking a message has to clear its mark, or this loop would not end.
    while (core_take_due_timer(&m)) {
        EXPECT_EQ(m.id, uint32_t(os_msg_timer));
        ids.push_back(m.wparam);
    }
    EXPECT_EQ(ids, (std::vector<uintptr_t>{7, 8}));

    core_timer_due(0);
    ASSERT_TRUE(os_kill_timer(w1, 7));
    EXPECT_FALSE(core_take_due_timer(&m)) << "a killed timer's tick";
    core_timer_due(1);
    // The kill above freed slot 0, so setting the timer again moves it there from slot 1. The mark
    // left on slot 1 must neither fire nor follow the timer to its new slot.
    ASSERT_TRUE(os_set_timer(w2, 8, 50)); // the same timer set afresh (in slot 0)
    EXPECT_FALSE(core_take_due_timer(&m)) << "a tick from before it was set afresh";
    // Slot 0 now holds w2's timer, so the tick is a real one and it is the window's going that
    // drops it.
    core_timer_due(0);
    core_windows[1].used = false;
    EXPECT_FALSE(core_take_due_timer(&m)) << "its window is on its way out";
}

TEST_F(core_timers, a_windows_timers_go_with_it_and_every_timer_at_the_finish) {
    ASSERT_TRUE(os_set_timer(w1, 1, 10));
    ASSERT_TRUE(os_set_timer(w2, 1, 10));
    ASSERT_TRUE(os_set_timer(w1, 2, 10));
    // The timers took slots 0, 1 and 2 in the order they were set. Those of w1 are in 0 and 2, so
    // clearing must go on past w2's slot between them.
    core_window_timers_gone(w1);
    EXPECT_EQ(running(), 1);
    EXPECT_EQ(fake.running[1], 10u) << "the other window's timer runs on";
    EXPECT_FALSE(os_kill_timer(w1, 1));
    EXPECT_FALSE(os_kill_timer(w1, 2));
    // Gives the finish timers of two windows to stop, not just the one that was left.
    ASSERT_TRUE(os_set_timer(w1, 3, 10));
    core_timer_finish();
    EXPECT_EQ(running(), 0);
    EXPECT_FALSE(os_kill_timer(w2, 1));
    EXPECT_FALSE(os_kill_timer(w1, 3));
}

TEST(core_devices, a_window_is_its_own_device_while_it_is_there) {
    fake_reset();
    core_windows[2].used = false;
    EXPECT_EQ(os_get_device(w2), os_device(2));
    // A device handle counts from one like a window's, so os_device(2) is slot 1, and -1 answers
    // for a device with no window behind it.
    EXPECT_EQ(core_device_index(os_device(2)), 1);
    EXPECT_TRUE(os_release_device(w2, os_device(2)));
    EXPECT_FALSE(os_release_device(w2, os_device(1))) << "another window's";
    EXPECT_EQ(os_get_device(os_window(3)), os_device{}) << "on its way out";
    EXPECT_FALSE(os_release_device(os_window(3), os_device(3)));
    EXPECT_EQ(os_get_device(os_window{}), os_device{});
    EXPECT_EQ(core_device_index(os_device{}), -1);
    EXPECT_EQ(core_device_index(os_device(9)), -1);
}

// A request that is accepted, from which each refusal below departs in one field. The fields not
// named are zero, among them pixel_type, which the colour index row sets to 1.
const os_pixel_format_request gl_window = {
    .size = 40,
    .version = 1,
    .flags = os_format_draw_to_window | os_format_support_gl | os_format_double_buffer,
    .colour_bits = 32,
    .depth_bits = 16,
};

TEST(core_devices, a_request_has_the_one_format_when_gl_can_draw_in_the_window_with_it) {
    const struct {
        const char* what;
        // A lambda that captures nothing converts to a plain function pointer, so each row can
        // carry its own change.
        void (*change)(os_pixel_format_request&);
        int32_t format;
    } cases[] = {
        {"a GL window", [](os_pixel_format_request&) {}, 1},
        {"single buffered", [](os_pixel_format_request& r) { r.flags &= ~os_format_double_buffer; },
         1},
        {"a short record", [](os_pixel_format_request& r) { r.size = 39; }, 0},
        {"a long record", [](os_pixel_format_request& r) { r.size = 41; }, 0},
        {"version 0", [](os_pixel_format_request& r) { r.version = 0; }, 0},
        {"version 2", [](os_pixel_format_request& r) { r.version = 2; }, 0},
        {"not for a window",
         [](os_pixel_format_request& r) { r.flags &= ~os_format_draw_to_window; }, 0},
        {"not for GL", [](os_pixel_format_request& r) { r.flags &= ~os_format_support_gl; }, 0},
        {"colour index", [](os_pixel_format_request& r) { r.pixel_type = 1; }, 0},
    };
    fake_reset();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each row keeps one row's change from reaching the next, so a refusal is
        // down to that row's field alone.
        os_pixel_format_request r = gl_window;
        c.change(r);
        EXPECT_EQ(os_choose_pixel_format(os_device(1), &r), c.format);
    }
    EXPECT_EQ(os_choose_pixel_format(os_device(1), nullptr), 0);
    EXPECT_EQ(os_choose_pixel_format(os_device{}, &gl_window), 0);
    core_windows[0].used = false;
    EXPECT_EQ(os_choose_pixel_format(os_device(1), &gl_window), 0) << "its window is going";
}

// The backend takes the format only for a window's device and format 1, and
// its answer is the answer.
TEST(core_devices, the_backend_sets_format_one_on_a_windows_device) {
    fake_reset();
    core_windows[2].used = false;
    EXPECT_FALSE(os_set_pixel_format(os_device{}, 1, &gl_window));
    EXPECT_FALSE(os_set_pixel_format(os_device(3), 1, &gl_window));
    EXPECT_FALSE(os_set_pixel_format(os_device(2), 0, &gl_window));
    EXPECT_FALSE(os_set_pixel_format(os_device(2), 2, &gl_window));
    EXPECT_FALSE(os_set_pixel_format(os_device(2), 1, nullptr));
    // The five refusals are the core's own: a bad device, format or request is turned away before
    // the backend hears of it.
    EXPECT_TRUE(fake.log.empty());
    EXPECT_TRUE(os_set_pixel_format(os_device(2), 1, &gl_window));
    fake.format_taken = false;
    EXPECT_FALSE(os_set_pixel_format(os_device(2), 1, &gl_window));
    // Both valid calls reached the backend, so the second one's false is the backend's answer and
    // not an earlier refusal by the core.
    EXPECT_EQ(fake.log,
              (std::vector<std::string>{"set format 1 depth 16", "set format 1 depth 16"}));
}

// The windows' slot table over the fake backend: what a window procedure of
// the tests' class saw, as "create 1", "destroy 1" (the window's handle).
std::vector<std::string> procedure_log;
// What test_procedure answers to the create message: 0 lets the window be made, -1 refuses it.
intptr_t procedure_refuse_create = 0;

intptr_t test_procedure(os_window window, uint32_t id, uintptr_t, intptr_t) {
    const std::string w = std::to_string(uintptr_t(window));
    if (id == os_msg_create) {
        procedure_log.push_back("create " + w);
        // The window is there for its procedure while it is made.
        EXPECT_GE(core_window_index(window), 0);
        return procedure_refuse_create;
    }
    if (id == os_msg_destroy) {
        procedure_log.push_back("destroy " + w);
        // The slot stops answering to its handle before the destroy message is sent, so a
        // procedure that looks its window up here no longer finds it.
        EXPECT_EQ(core_window_index(window), -1) << "no further messages while it goes";
    }
    return 0;
}

class core_windows_table : public ::testing::Test {
  protected:
    void SetUp() override {
        // Not fake_reset, which would mark the slots as used: these tests make their windows
        // through the core and need the slots free.
        fake = {};
        // Clears the slots that other tests marked by hand, so the first window made here is
        // os_window(1) in slot 0, as the tests expect.
        core_window_finish();
        procedure_log.clear();
        procedure_refuse_create = 0;
        os_window_class c{};
        c.procedure = test_procedure;
        c.name = "test";
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
        // class.
        ASSERT_TRUE(os_register_class(&c));
    }
    void TearDown() override { core_window_finish(); }
    static os_window make(uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height) {
        return os_create_window(0, "test", "title", style, x, y, width, height, os_window{},
                                os_instance{});
    }
};

TEST_F(core_windows_table, a_popup_covering_the_pending_full_screen_mode_is_the_full_screen_one) {
    const struct {
        const char* what;
        bool pending;
        uint32_t style;
        int32_t x, y, width, height;
        bool fullscreen;
    } cases[] = {
        {"the popup that covers it", true, os_style_popup, 0, 0, 640, 480, true},
        {"no mode waiting", false, os_style_popup, 0, 0, 640, 480, false},
        {"not a popup", true, 0, 0, 0, 640, 480, false},
        {"moved right", true, os_style_popup, 1, 0, 640, 480, false},
        {"moved down", true, os_style_popup, 0, 1, 640, 480, false},
        {"narrower", true, os_style_popup, 0, 0, 639, 480, false},
        {"lower", true, os_style_popup, 0, 0, 640, 479, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing in each row makes fake.log[0] that row's open call.
        fake.log.clear();
        fake.fullscreen_pending = c.pending;
        fake.fullscreen_width = 640;
        fake.fullscreen_height = 480;
        const os_window w = make(c.style | os_style_visible, c.x, c.y, c.width, c.height);
        // Each row gets slot 0 again because the row before destroyed its window; without that,
        // the checks on core_windows[0] would look at the wrong window.
        ASSERT_EQ(w, os_window(1));
        EXPECT_EQ(core_windows[0].fullscreen, c.fullscreen);
        EXPECT_EQ(fake.log[0], c.fullscreen ? "open 0 title full screen" : "open 0 title");
        ASSERT_TRUE(os_destroy_window(w));
    }
}

TEST_F(core_windows_table, a_window_is_made_in_a_free_slot_and_goes_with_its_backends_window) {
    EXPECT_EQ(os_create_window(0, "other", "", 0, 0, 0, 10, 10, {}, {}), os_window{})
        << "a class not registered";
    EXPECT_EQ(make(0, 0, 0, 0, 10), os_window{}) << "no width";
    EXPECT_EQ(make(0, 0, 0, 10, -1), os_window{}) << "no height";
    fake.started = false;
    EXPECT_EQ(make(0, 0, 0, 10, 10), os_window{}) << "the system is not up";
    fake.started = true;
    fake.windows_open = false;
    EXPECT_EQ(make(0, 0, 0, 10, 10), os_window{}) << "the backend cannot";
    EXPECT_EQ(core_windows[0].used, false);
    fake.windows_open = true;
    procedure_refuse_create = -1;
    EXPECT_EQ(make(0, 0, 0, 10, 10), os_window{}) << "its procedure refuses";
    EXPECT_EQ(core_windows[0].used, false);
    // The unknown class, the bad sizes and the system that is not up leave no entry. The first
    // open failed, so there was nothing to close; the second succeeded, so the procedure's refusal
    // had to close it again.
    EXPECT_EQ(fake.log, (std::vector<std::string>{"open 0 title", "open 0 title", "close 0"}));
    procedure_refuse_create = 0;
    fake.log.clear();
    procedure_log.clear();

    const os_window a = make(0, 0, 0, 10, 10), b = make(0, 0, 0, 10, 10);
    EXPECT_EQ(a, os_window(1));
    EXPECT_EQ(b, os_window(2));
    // Starts at 2 because a and b hold the first two slots. ASSERT_NE stops at the first failure,
    // since the checks below count on a full table.
    for (int i = 2; i < core_max_windows; i++) ASSERT_NE(make(0, 0, 0, 10, 10), os_window{});
    EXPECT_EQ(make(0, 0, 0, 10, 10), os_window{}) << "every slot taken";
    EXPECT_FALSE(os_unregister_class("test", {})) << "its windows are open";
    ASSERT_TRUE(os_destroy_window(a));
    EXPECT_FALSE(os_destroy_window(a)) << "gone already";
    EXPECT_EQ(make(0, 0, 0, 10, 10), a) << "in the slot that was freed";
    // Each window made logged one create, filling entries 0 to core_max_windows - 1, and the
    // refused make logged none. The first destroy is therefore the entry right after them.
    EXPECT_EQ(procedure_log[core_max_windows], "destroy 1");
    // Each window made logged two entries, its open and its created, so with four slots the close
    // is entry 8.
    EXPECT_EQ(fake.log[core_max_windows * 2], "close 0") << "after its destroy message";
}

TEST_F(core_windows_table, the_focus_and_the_cursor_count_are_kept_here) {
    const os_window a = make(0, 0, 0, 10, 10), b = make(0, 0, 0, 10, 10);
    fake.log.clear();
    // The call returns the window that had the focus before, which is none at first and a on the
    // next call.
    EXPECT_EQ(os_set_focus(a), os_window{});
    EXPECT_EQ(os_set_focus(b), a);
    EXPECT_EQ(os_set_focus(os_window(9)), os_window{}) << "no such window";
    EXPECT_EQ(core_focus, b) << "kept where the window is not there";
    ASSERT_TRUE(os_destroy_window(b));
    // The core clears the focus itself: the log below goes from "focus 1" straight to "close 1",
    // with no focus call for the loss.
    EXPECT_EQ(core_focus, os_window{}) << "gone with its window";
    ASSERT_TRUE(os_destroy_window(a));
    // The count starts at 0 and the cursor is shown while it is not negative. It runs -1, -2, -1,
    // 0 here, so two hides need two shows, and the log says hidden three times before shown.
    EXPECT_EQ(os_show_cursor(false), -1);
    EXPECT_EQ(os_show_cursor(false), -2);
    EXPECT_EQ(os_show_cursor(true), -1);
    EXPECT_EQ(os_show_cursor(true), 0);
    EXPECT_EQ(fake.log,
              (std::vector<std::string>{"focus 0", "focus 1", "close 1", "close 0", "cursor hidden",
                                        "cursor hidden", "cursor hidden", "cursor shown"}));
    core_window_finish();
    EXPECT_EQ(os_show_cursor(false), -1) << "the count starts afresh";
}

} // namespace

TEST_F(core_windows_table, a_window_fills_the_screen_and_goes_back_to_its_place) {
    // The place is the middle of the fake's 1920x1080 screen: (1920 - 720) / 2 is 600 and (1080 -
    // 576) / 2 is 252. None of its four values matches the filled ones, so a mix-up would show.
    const os_window w = make(os_style_popup | os_style_visible, 600, 252, 720, 576);
    ASSERT_NE(w, os_window{});
    fake.log.clear();
    int32_t width = 0, height = 0;
    EXPECT_FALSE(os_fill_screen(os_window(9), true, &width, &height)) << "no such window";
    fake.fill_taken = false;
    EXPECT_FALSE(os_fill_screen(w, true, &width, &height)) << "the system cannot";
    EXPECT_EQ(core_windows[0].width, 720) << "left as it was";
    fake.fill_taken = true;
    ASSERT_TRUE(os_fill_screen(w, true, &width, &height));
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(height, 1080);
    EXPECT_EQ(core_windows[0].x, 0);
    // A second fill must not save the place again, or the filled rectangle would replace 600,252
    // 720x576 and the window could not go back. The size still comes out, from the core's own
    // record.
    ASSERT_TRUE(os_fill_screen(w, true, &width, &height)) << "filled already";
    EXPECT_EQ(width, 1920);
    ASSERT_TRUE(os_fill_screen(w, false, &width, &height));
    EXPECT_EQ(width, 720);
    EXPECT_EQ(height, 576);
    EXPECT_EQ(core_windows[0].x, 600);
    EXPECT_EQ(core_windows[0].y, 252);
    ASSERT_TRUE(os_fill_screen(w, false, &width, &height)) << "in its place already";
    EXPECT_EQ(width, 720);
    // The system is asked only when something changes, and told the place to
    // go back to.
    EXPECT_EQ(fake.log,
              (std::vector<std::string>{"fill 0 to 600,252 720x576", "fill 0 to 600,252 720x576",
                                        "put back 0 to 600,252 720x576"}));
    // Frees slot 0, so the full-screen window below is made there and core_windows[0] is the one
    // to look at.
    ASSERT_TRUE(os_destroy_window(w));

    fake.fullscreen_pending = true;
    fake.fullscreen_width = 640;
    fake.fullscreen_height = 480;
    const os_window full = make(os_style_popup | os_style_visible, 0, 0, 640, 480);
    ASSERT_TRUE(core_windows[0].fullscreen);
    EXPECT_FALSE(os_fill_screen(full, true, &width, &height))
        << "the full-screen mode's window covers its screen already";
    ASSERT_TRUE(os_destroy_window(full));
}

TEST_F(core_windows_table, another_programs_window_is_drawn_in_as_a_window_of_the_class) {
    // The fake's windows have the size its id says: width in the low 16
    // bits, height in the next.
    int32_t width = 0, height = 0;
    EXPECT_EQ(os_adopt_window(0x02BC03E8, "other", &width, &height), os_window{})
        << "a class not registered";
    fake.windows_open = false;
    EXPECT_EQ(os_adopt_window(0x02BC03E8, "test", &width, &height), os_window{})
        << "the system cannot";
    fake.windows_open = true;
    // The low 16 bits are 0, so the fake takes the window but reports it as 0 by 700, and the core
    // has to refuse it after the backend agreed.
    EXPECT_EQ(os_adopt_window(0x02BC0000, "test", &width, &height), os_window{})
        << "a window of no width";
    // Checked after the three refusals together: none of them may leave the slot taken.
    EXPECT_FALSE(core_windows[0].used);
    procedure_log.clear();
    fake.log.clear();
    const os_window w = os_adopt_window(0x02BC03E8, "test", &width, &height);
    ASSERT_EQ(w, os_window(1));
    // 0x03E8 in the low bits is 1000 and 0x02BC above them is 700.
    EXPECT_EQ(width, 1000);
    EXPECT_EQ(height, 700);
    EXPECT_EQ(core_windows[0].width, 1000);
    EXPECT_EQ(procedure_log, std::vector<std::string>{"create 1"});
    // An adopted window goes through the adopt hook in place of open, but its procedure still gets
    // the create message and the backend still hears "created".
    EXPECT_EQ(fake.log,
              (std::vector<std::string>{"adopt 0 " + std::to_string(0x02BC03E8), "created 0"}));
    ASSERT_TRUE(os_destroy_window(w));
}
