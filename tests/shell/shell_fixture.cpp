#include "shell_fixture.h"

#include <cctype>

#include "music/music.h"
#include "music/tunes.h"
#include "render/present.h"
#include "shared/intro_state.h"
#include "shell/intro.h"
#include "shell/intro_window.h"
#include "shell/launcher.h"
#include "shell/shell.h"
#include "shell/swap_interval.h"
#include "timeline/display_settings.h"
#include "timeline/pacing.h"

std::function<void()> fake_frame_observer;
std::function<void()> fake_paused_frame_observer;
const uint8_t* fake_music_image = nullptr;
size_t fake_music_length = 0;

// The dialog tune the launcher hands the player, of its real length.
const uint8_t dialog_tune_image[601] = {0x53};
const size_t dialog_tune_image_length = sizeof dialog_tune_image;

// Stand-ins for the renderer and the music player, so that the shell's order
// of calls shows in the double's log.
void intro_setup() {
    os_double_record("intro_setup");
}
void intro_draw_frame() {
    // Logged before the observer runs, so an observer that reads the log finds its own frame
    // there. The check matters because calling an empty std::function throws.
    os_double_record("intro_draw_frame");
    if (fake_frame_observer) fake_frame_observer();
}
void intro_draw_paused_frame() {
    os_double_record("intro_draw_paused_frame");
    if (fake_paused_frame_observer) fake_paused_frame_observer();
}
void intro_shutdown() {
    os_double_record("intro_shutdown");
}
void music_start(const uint8_t* image, size_t length) {
    os_double_record("music_start");
    // Only the address is kept, enough to tell which tune was handed over; the bytes stay the
    // caller's.
    fake_music_image = image;
    fake_music_length = length;
}
void music_resume() {
    os_double_record("music_resume");
}
void music_pause() {
    os_double_record("music_pause");
}
void music_stop() {
    os_double_record("music_stop");
}
namespace {
bool fake_muted = false;
}
void music_set_muted(bool muted) {
    os_double_record(muted ? "music_set_muted on" : "music_set_muted off");
    fake_muted = muted;
}
bool music_muted() {
    // Not logged, so asking for the state adds nothing to the order of calls that tests compare.
    return fake_muted;
}

// Tests that loop over cases call this again for each one. The double is reset first, so that the
// dialog choice made after it stays.
void shell_test_reset() {
    os_double_reset();
    // The loop's tests begin where a launcher that could not be shown leaves
    // off; the launcher's own tests let it open.
    os_double.dialog_box_ok = false;
    // An observer left over from an earlier test could refer to locals that no longer exist.
    fake_frame_observer = nullptr;
    fake_paused_frame_observer = nullptr;
    fake_music_image = nullptr;
    fake_music_length = 0;
    fake_muted = false;
    display_settings_reset();
    shell_reset();
    intro_window_reset();
    pacing_reset();
    swap_interval_reset();
    intro_state_reset();
    interval_timer_reset();
    present_reset();
    launcher_reset();
}

std::vector<std::string> calls_starting_with(const std::vector<std::string>& prefixes) {
    std::vector<std::string> out;
    for (const std::string& call : os_double_calls())
        for (const std::string& p : prefixes)
            if (call.rfind(p, 0) == 0) {
                out.push_back(call);
                // A call that matches two prefixes is still listed once.
                break;
            }
    return out;
}

std::string case_name(const char* description) {
    std::string name;
    for (const char* p = description; *p != '\0'; ++p) {
        // The cast keeps negative char values away from isalnum, where they are undefined.
        // "--start: a window" becomes start_a_window: the leading dashes add nothing while the
        // name is empty.
        const bool keep = std::isalnum(static_cast<unsigned char>(*p)) != 0;
        if (keep)
            name.push_back(*p);
        else if (!name.empty() && name.back() != '_')
            name.push_back('_');
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name;
}

int count_calls(const std::string& call) {
    int n = 0;
    for (const std::string& c : os_double_calls()) n += c == call;
    return n;
}

int first_call(const std::string& prefix) {
    const std::vector<std::string>& log = os_double_calls();
    for (size_t i = 0; i < log.size(); i++)
        if (log[i].rfind(prefix, 0) == 0) return int(i);
    return -1;
}
