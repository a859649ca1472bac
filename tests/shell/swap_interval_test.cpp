// set_swap_interval: the extension is looked for until it is seen, the entry
// point is looked up once and kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/swap_interval.h"
#include "shell_fixture.h"

namespace {

using call_list = std::vector<std::string>;

struct swap_case {
    const char* name;
    const char* extensions;
    bool entry_found;
    call_list calls; // for set_swap_interval(1) then set_swap_interval(0)
};

const swap_case swap_cases[] = {
    {"offered",
     "GL_EXT_bgra WGL_EXT_swap_control GL_EXT_abgr",
     true,
     {"gl_extensions", "gl_lookup wglSwapIntervalEXT", "swap_interval 1", "swap_interval 0"}},
    {"offered last",
     "GL_ARB_imaging WGL_EXT_swap_control",
     true,
     {"gl_extensions", "gl_lookup wglSwapIntervalEXT", "swap_interval 1", "swap_interval 0"}},
    {"not offered: looked for again",
     "GL_EXT_bgra WGL_EXT_swap",
     true,
     {"gl_extensions", "gl_extensions"}},
    {"no extensions at all", "", true, {"gl_extensions", "gl_extensions"}},
    {"offered without an entry point",
     "WGL_EXT_swap_control",
     false,
     {"gl_extensions", "gl_lookup wglSwapIntervalEXT", "gl_extensions",
      "gl_lookup wglSwapIntervalEXT"}},
};

class swap_interval_table : public ::testing::TestWithParam<swap_case> {
  protected:
    void SetUp() override { shell_test_reset(); }
};

TEST_P(swap_interval_table, calls) {
    const swap_case& c = GetParam();
    os_double.extensions = c.extensions;
    os_double.swap_entry_found = c.entry_found;
    ASSERT_TRUE(os_gl_make_current(os_device(1), os_gl_context(1)));
    set_swap_interval(1);
    set_swap_interval(0);
    EXPECT_EQ(calls_starting_with({"gl_", "swap_interval"}), [&] {
        call_list expected = {"gl_make_current context"};
        expected.insert(expected.end(), c.calls.begin(), c.calls.end());
        return expected;
    }()) << c.name;
}

// Failures and test listings name the case rather than dumping its bytes.
void PrintTo(const swap_case& c, std::ostream* out) {
    *out << c.name;
}

INSTANTIATE_TEST_SUITE_P(swap_interval, swap_interval_table, ::testing::ValuesIn(swap_cases),
                         [](const ::testing::TestParamInfo<swap_case>& param) {
                             return case_name(param.param.name);
                         });

TEST(swap_interval, without_a_current_context_nothing_happens) {
    shell_test_reset();
    set_swap_interval(1);
    EXPECT_EQ(os_double_calls(), call_list{"gl_extensions"});
    EXPECT_EQ(swap_interval_entry, nullptr);
}

} // namespace
