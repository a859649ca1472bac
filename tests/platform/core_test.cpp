// The portable core's own rules, over a fake backend (the driver hooks are
// defined here): the window timers' table (one timer a window and id, eight
// at most, gone with their window and at the finish, and the message a tick
// makes), and devices with the pixel format requests a window can take.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/gl_driver.h"
#include "platform/core/window_driver.h"

namespace {

// The fake backend: windows 1 to 4 exist while `alive` says so; its system
// timers are slots that run at an interval, and what it was asked is logged.
struct fake_backend {
    bool alive[5] = {false, true, true, true, true};
    bool timers_start = true;
    uint32_t running[core_max_timers] = {}; // the interval, 0 for stopped
    bool format_taken = true;
    std::vector<std::string> log;
};
fake_backend fake;

const os_window w1 = os_window(1), w2 = os_window(2);

} // namespace

int window_driver_index(os_window window) {
    const uintptr_t v = uintptr_t(window);
    return v >= 1 && v <= 4 && fake.alive[v] ? int(v - 1) : -1;
}

bool window_driver_start_timer(int t, uint32_t milliseconds) {
    fake.log.push_back("start " + std::to_string(t) + " " + std::to_string(milliseconds));
    if (!fake.timers_start) return false;
    EXPECT_EQ(fake.running[t], 0u) << "slot " << t << " started twice";
    fake.running[t] = milliseconds;
    return true;
}

void window_driver_stop_timer(int t) {
    fake.log.push_back("stop " + std::to_string(t));
    EXPECT_NE(fake.running[t], 0u) << "slot " << t << " stopped while not running";
    fake.running[t] = 0;
}

bool gl_driver_set_pixel_format(int window, const os_pixel_format_request& request) {
    fake.log.push_back("set format " + std::to_string(window) + " depth " +
                       std::to_string(request.depth_bits));
    return fake.format_taken;
}

namespace {

class core_timers : public ::testing::Test {
  protected:
    void SetUp() override { fake = {}; }
    void TearDown() override {
        core_timer_finish();
        for (const uint32_t r : fake.running) EXPECT_EQ(r, 0u) << "a timer outlived the finish";
    }
    static int running() {
        int n = 0;
        for (const uint32_t r : fake.running) n += r != 0;
        return n;
    }
    // The timer a tick of slot `t` reports, {} for none.
    static os_message tick(int t) {
        os_message m{};
        if (!core_timer_message(t, &m)) return {};
        return m;
    }
};

TEST_F(core_timers, the_same_id_on_the_same_window_starts_afresh_and_others_are_their_own) {
    ASSERT_TRUE(os_set_timer(w1, 7, 10));
    ASSERT_TRUE(os_set_timer(w1, 7, 20));
    EXPECT_EQ((std::vector<std::string>{"start 0 10", "stop 0", "start 0 20"}), fake.log);
    EXPECT_EQ(running(), 1);
    ASSERT_TRUE(os_set_timer(w2, 7, 30)) << "another window's 7 is another timer";
    ASSERT_TRUE(os_set_timer(w1, 8, 40)) << "another id is another timer";
    EXPECT_EQ(running(), 3);
    EXPECT_EQ(fake.running[0], 20u);

    EXPECT_TRUE(os_kill_timer(w1, 7));
    EXPECT_FALSE(os_kill_timer(w1, 7)) << "killed already";
    EXPECT_FALSE(os_kill_timer(w1, 99)) << "never set";
    EXPECT_FALSE(os_kill_timer(w2, 8)) << "that id is another window's";
    EXPECT_FALSE(os_kill_timer(os_window{}, 7));
    EXPECT_EQ(running(), 2);
}

TEST_F(core_timers, eight_timers_at_most_and_a_freed_slot_serves_again) {
    for (uintptr_t id = 0; id < core_max_timers; id++) ASSERT_TRUE(os_set_timer(w1, id, 5));
    fake.log.clear();
    EXPECT_FALSE(os_set_timer(w1, 100, 5));
    EXPECT_FALSE(os_set_timer(w2, 0, 5));
    EXPECT_TRUE(fake.log.empty()) << "no system timer was asked for";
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
        fake = {};
        fake.alive[3] = false;
        fake.timers_start = c.timers_start;
        EXPECT_EQ(os_set_timer(c.window, 7, c.milliseconds), c.set);
        EXPECT_EQ(fake.log, c.log);
        EXPECT_EQ(os_kill_timer(c.window, 7), c.set) << "a timer that did not start is no timer";
        core_timer_finish();
    }
}

TEST_F(core_timers, a_tick_is_its_windows_timer_message_while_both_are_there) {
    ASSERT_TRUE(os_set_timer(w1, 7, 10));
    ASSERT_TRUE(os_set_timer(w2, 0x12345678, 10));
    const os_message m = tick(1);
    EXPECT_EQ(m.window, w2);
    EXPECT_EQ(m.id, uint32_t(os_msg_timer));
    EXPECT_EQ(m.wparam, 0x12345678u);
    EXPECT_EQ(m.lparam, 0);
    EXPECT_EQ(tick(0).wparam, 7u);

    EXPECT_EQ(tick(2).id, 0u) << "a free slot";
    EXPECT_EQ(tick(-1).id, 0u);
    EXPECT_EQ(tick(core_max_timers).id, 0u);
    ASSERT_TRUE(os_kill_timer(w1, 7));
    EXPECT_EQ(tick(0).id, 0u) << "a tick that outlived its timer";
    fake.alive[2] = false;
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
    for (int i = 0; i < 5; i++) core_timer_due(1);
    core_timer_due(0);
    core_timer_due(5); // a free slot: nothing
    std::vector<uintptr_t> ids;
    while (core_take_due_timer(&m)) {
        EXPECT_EQ(m.id, uint32_t(os_msg_timer));
        ids.push_back(m.wparam);
    }
    EXPECT_EQ(ids, (std::vector<uintptr_t>{7, 8}));

    core_timer_due(0);
    ASSERT_TRUE(os_kill_timer(w1, 7));
    EXPECT_FALSE(core_take_due_timer(&m)) << "a killed timer's tick";
    core_timer_due(1);
    ASSERT_TRUE(os_set_timer(w2, 8, 50)); // the same timer set afresh (in slot 0)
    EXPECT_FALSE(core_take_due_timer(&m)) << "a tick from before it was set afresh";
    core_timer_due(0);
    fake.alive[2] = false;
    EXPECT_FALSE(core_take_due_timer(&m)) << "its window is on its way out";
}

TEST_F(core_timers, a_windows_timers_go_with_it_and_every_timer_at_the_finish) {
    ASSERT_TRUE(os_set_timer(w1, 1, 10));
    ASSERT_TRUE(os_set_timer(w2, 1, 10));
    ASSERT_TRUE(os_set_timer(w1, 2, 10));
    core_window_timers_gone(w1);
    EXPECT_EQ(running(), 1);
    EXPECT_EQ(fake.running[1], 10u) << "the other window's timer runs on";
    EXPECT_FALSE(os_kill_timer(w1, 1));
    EXPECT_FALSE(os_kill_timer(w1, 2));
    ASSERT_TRUE(os_set_timer(w1, 3, 10));
    core_timer_finish();
    EXPECT_EQ(running(), 0);
    EXPECT_FALSE(os_kill_timer(w2, 1));
    EXPECT_FALSE(os_kill_timer(w1, 3));
}

TEST(core_devices, a_window_is_its_own_device_while_it_is_there) {
    fake = {};
    fake.alive[3] = false;
    EXPECT_EQ(os_get_device(w2), os_device(2));
    EXPECT_EQ(core_device_index(os_device(2)), 1);
    EXPECT_TRUE(os_release_device(w2, os_device(2)));
    EXPECT_FALSE(os_release_device(w2, os_device(1))) << "another window's";
    EXPECT_EQ(os_get_device(os_window(3)), os_device{}) << "on its way out";
    EXPECT_FALSE(os_release_device(os_window(3), os_device(3)));
    EXPECT_EQ(os_get_device(os_window{}), os_device{});
    EXPECT_EQ(core_device_index(os_device{}), -1);
    EXPECT_EQ(core_device_index(os_device(9)), -1);
}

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
    fake = {};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        os_pixel_format_request r = gl_window;
        c.change(r);
        EXPECT_EQ(os_choose_pixel_format(os_device(1), &r), c.format);
    }
    EXPECT_EQ(os_choose_pixel_format(os_device(1), nullptr), 0);
    EXPECT_EQ(os_choose_pixel_format(os_device{}, &gl_window), 0);
    fake.alive[1] = false;
    EXPECT_EQ(os_choose_pixel_format(os_device(1), &gl_window), 0) << "its window is going";
}

// The backend takes the format only for a window's device and format 1, and
// its answer is the answer.
TEST(core_devices, the_backend_sets_format_one_on_a_windows_device) {
    fake = {};
    fake.alive[3] = false;
    EXPECT_FALSE(os_set_pixel_format(os_device{}, 1, &gl_window));
    EXPECT_FALSE(os_set_pixel_format(os_device(3), 1, &gl_window));
    EXPECT_FALSE(os_set_pixel_format(os_device(2), 0, &gl_window));
    EXPECT_FALSE(os_set_pixel_format(os_device(2), 2, &gl_window));
    EXPECT_FALSE(os_set_pixel_format(os_device(2), 1, nullptr));
    EXPECT_TRUE(fake.log.empty());
    EXPECT_TRUE(os_set_pixel_format(os_device(2), 1, &gl_window));
    fake.format_taken = false;
    EXPECT_FALSE(os_set_pixel_format(os_device(2), 1, &gl_window));
    EXPECT_EQ(fake.log,
              (std::vector<std::string>{"set format 1 depth 16", "set format 1 depth 16"}));
}

} // namespace
