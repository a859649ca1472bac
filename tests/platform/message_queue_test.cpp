// The input queue's rules (platform/core/message_queue.h), which SDL's layer,
// the page's and the double share: pointer moves merge into the latest, at
// the end; a full queue gives up a move or a repeat first, then an ordinary
// key, never what ends the intro.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/message_queue.h"

namespace {

const os_window w1 = os_window(1), w2 = os_window(2);

os_message move(os_window w, int32_t x, int32_t y) {
    return {w, os_msg_mouse_move, 0, os_make_position(x, y)};
}
os_message key(uint32_t id, uint32_t k, uint32_t data = 1) {
    return {w1, id, k, intptr_t(int32_t(data))};
}
os_message down(uint32_t k) {
    return key(os_msg_key_down, k);
}
os_message repeat(uint32_t k) {
    return key(os_msg_key_down, k, 1 | os_key_data_was_down);
}
os_message up(uint32_t k) {
    return key(os_msg_key_up, k, 1 | os_key_data_was_down | os_key_data_released);
}
os_message typed(char c, uint32_t data = 1) {
    return {w1, os_msg_char, uintptr_t(c), intptr_t(int32_t(data))};
}

std::vector<os_message> take_all() {
    std::vector<os_message> out;
    os_message m;
    while (core_queue_take(&m)) out.push_back(m);
    return out;
}

bool same(const os_message& a, const os_message& b) {
    return a.window == b.window && a.id == b.id && a.wparam == b.wparam && a.lparam == b.lparam;
}

int count_of(const std::vector<os_message>& q, const os_message& m) {
    int n = 0;
    for (const os_message& x : q) n += same(x, m);
    return n;
}

class message_queue : public ::testing::Test {
  protected:
    void SetUp() override { core_queue_clear(); }
    void TearDown() override { core_queue_clear(); }
};

TEST_F(message_queue, keeps_the_order_posted_and_empties) {
    const os_message posted[] = {down('A'), typed('a'), up('A'), {w2, os_msg_left_down, 1, 7}};
    for (const os_message& m : posted) core_queue_post(m);
    const std::vector<os_message> got = take_all();
    ASSERT_EQ(got.size(), 4u);
    for (size_t i = 0; i < 4; i++) EXPECT_TRUE(same(got[i], posted[i])) << i;
    os_message m;
    EXPECT_FALSE(core_queue_take(&m));
}

TEST_F(message_queue, pending_moves_of_a_window_merge_into_the_latest_at_the_end) {
    for (int i = 0; i < 600; i++) core_queue_post(move(w1, i, 2 * i));
    EXPECT_EQ(core_queue_count(), 1);
    // A click between moves stays before the move that came after it; another
    // window's move is its own.
    core_queue_post({w1, os_msg_left_down, os_button_left, os_make_position(5, 5)});
    core_queue_post(move(w2, 1, 1));
    core_queue_post(move(w1, 700, 9));
    core_queue_post(down(os_key_escape));
    const std::vector<os_message> got = take_all();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].id, os_msg_left_down);
    EXPECT_TRUE(same(got[1], move(w2, 1, 1)));
    EXPECT_TRUE(same(got[2], move(w1, 700, 9)));
    EXPECT_EQ(got[3].wparam, os_key_escape);
    // Once taken, a move is no longer pending: the next one queues anew.
    core_queue_post(move(w1, 1, 1));
    os_message m;
    ASSERT_TRUE(core_queue_take(&m));
    core_queue_post(move(w1, 2, 2));
    EXPECT_EQ(core_queue_count(), 1);
}

// A full queue, then one more of each kind: what is given up for it.
TEST_F(message_queue, a_full_queue_gives_up_repeats_then_keys_never_what_ends_the_intro) {
    const struct {
        const char* what;
        std::vector<os_message> fill; // posted in turn until the queue is full
        os_message extra;
        bool extra_kept;
        os_message lost; // one of these is gone ({} for nothing lost)
    } cases[] = {
        {"a key into ordinary keys is refused", {down('A')}, down('B'), false, {}},
        {"Escape into ordinary keys takes the newest key's place",
         {down('A'), typed('a')},
         down(os_key_escape),
         true,
         typed('a')},
        {"Escape's release too", {down('A')}, up(os_key_escape), true, down('A')},
        {"Alt+F4 too",
         {down('A')},
         key(os_msg_system_key_down, os_key_f4, 1 | os_key_data_alt),
         true,
         down('A')},
        {"a click too", {down('A')}, {w1, os_msg_left_down, 1, 0}, true, down('A')},
        {"a close request too", {down('A')}, {w1, os_msg_close, 0, 0}, true, down('A')},
        {"a key into repeats takes the newest repeat's place",
         {repeat('A'), down('B')},
         down('C'),
         true,
         repeat('A')},
        {"a repeat's character is a repeat",
         {typed('a', 1 | os_key_data_was_down), down('B')},
         down('C'),
         true,
         typed('a', 1 | os_key_data_was_down)},
        {"a repeat into keys is refused", {down('A')}, repeat('B'), false, {}},
        {"a repeated Escape is a repeat", {down('A')}, repeat(os_key_escape), false, {}},
        {"a move gives way to a key", {move(w1, 3, 3), down('A')}, down('B'), true, move(w1, 3, 3)},
        {"a close request into clicks is refused (they end it already)",
         {{w1, os_msg_left_down, 1, 0}},
         {w1, os_msg_close, 0, 0},
         false,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        core_queue_clear();
        for (size_t i = 0; core_queue_count() < core_queue_capacity; i++)
            core_queue_post(c.fill[i % c.fill.size()]);
        std::vector<os_message> before = take_all();
        for (const os_message& m : before) core_queue_post(m);
        core_queue_post(c.extra);
        EXPECT_EQ(core_queue_count(), core_queue_capacity);
        const std::vector<os_message> after = take_all();
        if (c.extra_kept) {
            EXPECT_TRUE(same(after.back(), c.extra));
            EXPECT_EQ(count_of(after, c.lost), count_of(before, c.lost) - 1);
            // The newest of its kind went: what came first still comes first.
            size_t j = 0;
            for (const os_message& m : before) {
                if (j < after.size() - 1 && same(m, after[j])) j++;
            }
            EXPECT_EQ(j, after.size() - 1) << "the order of what stayed changed";
        } else {
            EXPECT_EQ(after.size(), before.size());
            for (size_t i = 0; i < after.size(); i++) EXPECT_TRUE(same(after[i], before[i])) << i;
        }
    }
}

TEST_F(message_queue, escape_after_a_burst_of_typing_comes_and_after_the_keys_that_stayed) {
    // 200 presses of three messages each, as the page posts them, then Escape.
    for (int i = 0; i < 200; i++) {
        const uint32_t k = os_key_letter_a + uint32_t(i % 26);
        core_queue_post(down(k));
        core_queue_post(typed(char('a' + i % 26)));
        core_queue_post(up(k));
    }
    core_queue_post(down(os_key_escape));
    core_queue_post(up(os_key_escape));
    const std::vector<os_message> got = take_all();
    ASSERT_EQ(got.size(), size_t(core_queue_capacity));
    EXPECT_TRUE(same(got[got.size() - 2], down(os_key_escape)));
    EXPECT_TRUE(same(got.back(), up(os_key_escape)));
    EXPECT_TRUE(same(got[0], down(os_key_letter_a)));
}

TEST_F(message_queue, what_waits_for_a_window_goes_with_it) {
    core_queue_post(down('A'));
    core_queue_post(move(w2, 1, 1));
    core_queue_post({w2, os_msg_close, 0, 0});
    core_queue_post(up('A'));
    core_queue_forget_window(w2);
    const std::vector<os_message> got = take_all();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(same(got[0], down('A')));
    EXPECT_TRUE(same(got[1], up('A')));
}

} // namespace
