// The intro's set-up, frame and shut-down with stand-ins for the renderer and
// the music player: what is called, in which order, with which numbers.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "music/music.h"
#include "music/tunes.h"
#include "render/cube_model.h"
#include "render/present.h"
#include "shell/intro.h"
#include "shell/intro_compose.h"
#include "timeline/display_settings.h"

namespace {

std::vector<std::string> calls;

} // namespace

void music_start(const uint8_t* image, size_t length) {
    const bool main_tune = image == main_tune_image && length == main_tune_image_length;
    calls.push_back(main_tune ? "music_start main tune"
                              : "music_start other of " + std::to_string(length) + " bytes");
}
void create_screen_texture() {
    calls.push_back("create_screen_texture");
}
void cube_setup() {
    calls.push_back("cube_setup");
}
void present_centre_picture(int32_t window_width, int32_t window_height, int32_t zoom) {
    calls.push_back("present_centre_picture " + std::to_string(window_width) + "x" +
                    std::to_string(window_height) +
                    (zoom != 1 ? " zoom " + std::to_string(zoom) : ""));
}
void present_begin_frame() {
    calls.push_back("present_begin_frame");
}
void intro_compose_software() {
    calls.push_back("intro_compose_software");
}
void present_layers() {
    calls.push_back("present_layers");
}
void delete_screen_texture() {
    calls.push_back("delete_screen_texture");
}

namespace {

using call_list = std::vector<std::string>;

class intro_test : public ::testing::Test {
  protected:
    void SetUp() override {
        calls.clear();
        display_settings_reset();
    }
};

TEST_F(intro_test, set_up_starts_the_main_tune_before_the_texture_and_centres_last) {
    intro_setup();
    EXPECT_EQ(calls, (call_list{"music_start main tune", "create_screen_texture", "cube_setup",
                                "present_centre_picture 720x576"}));
}

TEST_F(intro_test, set_up_starts_the_tune_it_is_given_in_place_of_the_main_tune) {
    static const uint8_t own_tune[5] = {'S', 'C', '6', '8', 0};
    intro_use_tune(own_tune, sizeof own_tune);
    intro_setup();
    intro_use_tune(main_tune_image, main_tune_image_length);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "music_start other of 5 bytes");
}

TEST_F(intro_test, set_up_centres_in_the_window_the_settings_describe) {
    display_settings.width = 640;
    display_settings.height = 480;
    intro_setup();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "present_centre_picture 640x480");
}

TEST_F(intro_test, set_up_lays_out_a_scaled_window_zoomed_and_the_full_screen_mode_not) {
    const struct {
        bool fullscreen;
        int32_t scale;
        const char* centring;
    } cases[] = {
        {false, 2, "present_centre_picture 720x576 zoom 2"},
        {false, 4, "present_centre_picture 720x576 zoom 4"},
        {true, 3, "present_centre_picture 720x576"},
    };
    for (const auto& c : cases) {
        calls.clear();
        display_settings.fullscreen = c.fullscreen;
        display_settings.scale = c.scale;
        intro_setup();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back(), c.centring);
    }
}

TEST_F(intro_test, a_frame_is_the_gl_clear_the_software_screen_and_the_layers) {
    intro_draw_frame();
    intro_draw_frame();
    EXPECT_EQ(calls,
              (call_list{"present_begin_frame", "intro_compose_software", "present_layers",
                         "present_begin_frame", "intro_compose_software", "present_layers"}));
}

TEST_F(intro_test, shut_down_deletes_the_texture_alone) {
    intro_shutdown();
    EXPECT_EQ(calls, call_list{"delete_screen_texture"});
}

} // namespace
