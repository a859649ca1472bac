// The swap's own pacing: for each system swap (the counter before and after
// it) the reading the caller must wait until. A counter of 1 MHz: a 60 Hz
// refresh is 16,666 counts.
#include <gtest/gtest.h>

#include <vector>

#include "platform/swap_pace.h"

namespace {

struct swap_step {
    int64_t before, after; // around the system's swap
    int64_t due;           // what the caller waits until
};

struct swap_pace_case {
    const char* name;
    int32_t interval;
    int32_t refresh_hz;
    std::vector<swap_step> swaps;
};

constexpr int64_t frequency = 1000000;

const swap_pace_case swap_pace_cases[] = {
    {"no interval, no waiting", 0, 60, {{0, 100, 100}, {200, 300, 300}, {400, 500, 500}}},
    {"a swap that returns at once waits to the refresh it is due at",
     1,
     60,
     {{0, 100, 100}, {2100, 2200, 16766}, {18766, 18866, 33432}, {35432, 35532, 50098}}},
    {"a frame that takes most of a period is not shown early",
     1,
     60,
     {{0, 100, 100}, {14100, 14200, 16766}, {30766, 30866, 33432}}},
    {"a late frame is shown at once and the schedule keeps its phase",
     1,
     60,
     {{0, 100, 100}, {30000, 30100, 30100}, {31000, 31100, 33432}, {40000, 40100, 50098}}},
    {"a frame late by several periods is due at the first refresh after it",
     1,
     60,
     {{0, 100, 100}, {80000, 80100, 80100}, {81000, 81100, 83430}}},
    // Real refreshes at 5,000 + k x 16,666: the swap ends on them, and the
    // schedule follows them instead of adding a wait of its own.
    {"a swap that waits for the display is never made to wait again",
     1,
     60,
     {{0, 5000, 5000}, {7000, 21666, 21666}, {23000, 38332, 38332}, {40000, 54998, 54998}}},
    // Even where the display runs a little faster than it says.
    {"a waiting swap on a display a little faster than its rate",
     1,
     60,
     {{0, 5000, 5000}, {7000, 21500, 21500}, {23000, 38000, 38000}, {40000, 54500, 54500}}},
    // Triple buffering: free buffers let the swap return at once, a full
    // queue makes it wait to a refresh (at k x 16,666).
    {"a swap that waits only some of the time",
     1,
     60,
     {{0, 16666, 16666}, {18666, 18766, 33332}, {35332, 49998, 49998}, {52000, 52100, 66664}}},
    {"a slow swap that ends well before the refresh still waits for it",
     1,
     60,
     {{0, 100, 100}, {2100, 6100, 16766}}},
    {"an unknown rate counts as 60 Hz", 1, 0, {{0, 100, 100}, {2100, 2200, 16766}}},
    {"a rate of 1, the system's default, counts as 60 Hz",
     1,
     1,
     {{0, 100, 100}, {2100, 2200, 16766}}},
    {"85 Hz", 1, 85, {{0, 100, 100}, {2100, 2200, 11864}, {13864, 13964, 23628}}},
    {"an interval of 2 waits two refreshes", 2, 60, {{0, 100, 100}, {2100, 2200, 33432}}},
};

class swap_pace_table : public ::testing::TestWithParam<swap_pace_case> {};

TEST_P(swap_pace_table, swaps) {
    const swap_pace_case& c = GetParam();
    swap_pace pace{};
    swap_pace_set(&pace, c.interval, c.refresh_hz, frequency);
    for (size_t i = 0; i < c.swaps.size(); i++) {
        const swap_step& s = c.swaps[i];
        EXPECT_EQ(swap_pace_after_swap(&pace, s.before, s.after), s.due) << "swap " << i;
    }
}

void PrintTo(const swap_pace_case& c, std::ostream* out) {
    *out << c.name;
}

std::string swap_case_name(const ::testing::TestParamInfo<swap_pace_case>& info) {
    std::string name;
    for (const char* p = info.param.name; *p; p++) {
        const bool word = std::isalnum(static_cast<unsigned char>(*p));
        if (word)
            name += *p;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(swap_pace, swap_pace_table, ::testing::ValuesIn(swap_pace_cases),
                         swap_case_name);

TEST(swap_pace, a_new_interval_starts_a_new_schedule) {
    swap_pace pace{};
    swap_pace_set(&pace, 1, 60, frequency);
    EXPECT_EQ(swap_pace_after_swap(&pace, 0, 100), 100);
    EXPECT_EQ(swap_pace_after_swap(&pace, 2100, 2200), 16766);
    swap_pace_set(&pace, 0, 60, frequency);
    EXPECT_EQ(swap_pace_after_swap(&pace, 17000, 17100), 17100);
    swap_pace_set(&pace, 1, 60, frequency);
    EXPECT_EQ(swap_pace_after_swap(&pace, 18000, 18100), 18100) << "the first swap sets the phase";
    EXPECT_EQ(swap_pace_after_swap(&pace, 19000, 19100), 34766);
}

} // namespace
