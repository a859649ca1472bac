#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <vector>

#include "cli/cli.h"
#include "cli/tune_file.h"
#include "music/music.h"
#include "platform/os.h"
#include "shell/intro.h"
#include "shell/own_pages.h"
#include "shell/screensaver.h"
#include "shell/shell.h"
#include "timeline/display_settings.h"

namespace {

// The launcher's choice given on the command line instead. Either of the two
// choices alone skips the launcher as well: whoever types --fullscreen wants
// the intro full screen now, not a dialog with the box ticked.
bool start_now = false;
bool fullscreen = false;
bool no_vsync = false;
bool mute = false;
// An intro of the user's own: their pages, their tune.
const char* pages_path = nullptr;
const char* tune_path = nullptr;
long scale = 1;
// As a screensaver: in another program's window, or on the root window.
bool on_root = false;
const char* window_id = nullptr;

const cli_option options[] = {
    {.name = "--start",
     .meaning = "skip the launcher and its tune: the intro at once, in a window, with VSync",
     .on = &start_now,
     .once = true},
    {.name = "--fullscreen",
     .meaning = "skip the launcher: the intro full screen at 640 x 480 (where the display has "
                "no such mode, a question offers a window instead)",
     .on = &fullscreen,
     .once = true},
    {.name = "--no-vsync",
     .meaning = "skip the launcher: the intro without VSync, frames as fast as they come",
     .on = &no_vsync,
     .once = true},
    {.name = "--scale",
     .value = "N",
     .meaning = "the window N times larger each way, each of its pixels an N x N block; the "
                "640 x 480 full screen keeps its size",
     .whole = &scale,
     .low = 1,
     .high = 4,
     .once = true},
    {.name = "--root",
     .meaning = "as a screensaver: the intro on the screen's root window, fitted, silent",
     .on = &on_root,
     .once = true},
    {.name = "--window-id",
     .value = "ID",
     .meaning = "as a screensaver: the intro in the X window ID (decimal, or hex with 0x), "
                "fitted, silent",
     .text = &window_id,
     .default_shown = "none",
     .once = true},
    {.name = "--mute",
     .meaning = "start with the music muted, the launcher's tune too (M unmutes)",
     .on = &mute,
     .once = true},
    {.name = "--pages",
     .value = "FILE",
     .meaning = "type the pages of FILE instead of ours: plain text, up to four pages of 17 "
                "rows of 60 characters, a line of just % between pages; cracktro(6) tells the "
                "rest",
     .text = &pages_path,
     .default_shown = "our own pages",
     .once = true},
    {.name = "--tune",
     .value = "FILE",
     .meaning = "play the SC68 music image FILE in the intro instead of our tune, from its "
                "track 1 (the launcher keeps its own)",
     .text = &tune_path,
     .default_shown = "our own tune",
     .once = true},
};

const cli_tool program = {
    .name = "cracktro",
    .synopsis = "",
    .summary = "Shows the intro: a shaded cube tumbling on an imitated 320 x 200 Amiga screen\n"
               "while four pages of greetings are typed and our chip-music tune plays.\n"
               "A launcher dialog comes first: tick FullScreen and VSync, then Retro! starts\n"
               "the intro, and or Die! or closing the dialog leaves. --start, --fullscreen\n"
               "and --no-vsync start the intro at once instead, with the choice they give\n"
               "(they combine).",
    .options = options,
    .notes = "Escape, a left click in the window or closing the window ends the intro.\n"
             "M mutes the music and unmutes it; muted, it goes on in step, unheard.\n"
             "P pauses the picture and the music together, and lets them go on from\n"
             "where they were; while paused, Escape, a click, closing and M still work.\n"
             "F11 or Alt+Enter lays the window over the whole desktop at its own\n"
             "resolution, the picture at the largest whole multiple that fits, and\n"
             "puts it back (not in the 640 x 480 full screen, which fills it already).\n"
#ifdef _WIN32
             "Named cracktro.scr it is the system's screensaver: /s over the whole\n"
             "desktop, ended by a key, a click or a move of the mouse; /p HWND in the\n"
             "settings' preview; /c asks whether it plays its music.\n"
#endif
             "\n"
             "Example: cracktro --fullscreen --no-vsync\n"
             "         cracktro --pages greetings.txt --tune tune.sc68\n"
             "\n"
#ifndef _WIN32
             "Environment:\n"
             "  DISPLAY, WAYLAND_DISPLAY  the desktop to show the intro on\n"
             "  SDL_VIDEODRIVER           a video driver by name (x11, wayland, kmsdrm, or\n"
             "                            offscreen to run unseen)\n"
             "  SDL_AUDIODRIVER           a sound driver by name (pulseaudio, alsa, or disk\n"
             "                            to write the sound to SDL_DISKAUDIOFILE)\n"
             "\n"
#endif
             "Exit status: 0 the intro ran and was ended or the launcher was left, 1 it\n"
             "could not be shown (no display, or the window could not be opened) or the\n"
             "display went away under it, or the pages or the tune could not be used,\n"
             "2 bad arguments.\n",
};

// Each argument one of the options, none twice, the files' with their names.
bool only_start_choices(int argc, char** argv) {
    std::vector<std::string_view> seen;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        const size_t equals = arg.find('=');
        if (arg.rfind("--", 0) == 0 && equals != std::string_view::npos)
            arg = arg.substr(0, equals);
        const auto option = std::find_if(std::begin(options), std::end(options),
                                         [&](const cli_option& each) { return arg == each.name; });
        if (option == std::end(options) || std::find(seen.begin(), seen.end(), arg) != seen.end())
            return false;
        const bool takes_value = option->value != nullptr;
        if (takes_value != (equals != std::string_view::npos) && !(takes_value && ++i < argc))
            return false;
        seen.push_back(arg);
    }
    return true;
}

// The pages a browser's address carries: a bad text is said on the page, and
// the intro types its own.
void use_host_pages() {
    size_t length = 0;
    const char* text = os_host_pages(&length);
    if (text == nullptr) return;
    std::string why;
    if (!own_pages_from_text(std::string(text, length), &why)) os_host_pages_refused(why.c_str());
}

#ifdef _WIN32
// As cracktro.scr: the system's screensaver words instead of our options.
int run_screensaver(const screensaver_request& request) {
    if (request.kind == screensaver_bad) return cli_status_usage;
    if (!os_start()) return 1;
    int32_t status = 0;
    if (request.kind == screensaver_settings) {
        screensaver_ask_settings();
    } else {
        shell_start_choice start;
        start.skip_launcher = true;
        start.screensaver = request.kind == screensaver_show;
        start.in_host_window = request.kind == screensaver_preview;
        start.host_window = request.window;
        music_set_muted(!screensaver_sound_on());
        status = shell_run(start);
    }
    os_finish();
    return status;
}
#endif

} // namespace

int main(int argc, char** argv) {
    if (!cli_open_standard_streams()) return cli_status_failure;
#ifdef _WIN32
    if (const screensaver_request saver = screensaver_parse(argc, argv);
        saver.kind != screensaver_none)
        return run_screensaver(saver);
#endif
    std::vector<const char*> arguments;
    // Only a command line of these choices goes on to run, and keeps
    // off the console it was started from (whose Ctrl+C would end it
    // outright); any other makes the program print and end at once.
    if (!only_start_choices(argc, argv)) os_use_parent_console();
    if (const int status = cli_parse(program, argc, argv, &arguments); status != cli_go_on)
        return status;
    // A file that cannot be used ends the program before it shows anything,
    // and says why where it was started.
    cli_on_first_message(os_use_parent_console);
    if (pages_path != nullptr && !own_pages_from_file(program, pages_path))
        return cli_status_failure;
    static std::vector<uint8_t> tune;
    if (tune_path != nullptr) {
        if (!tune_file_check(program, tune_path, &tune)) return cli_status_failure;
        intro_use_tune(tune.data(), tune.size());
    }
    cli_on_first_message(nullptr);
    uint64_t host = 0;
    if (window_id) {
        if (!screensaver_window_number(window_id, &host))
            return cli_usage_error(
                program, "--window-id %s: must be a window's id, such as 0x1a00007", window_id);
        if (on_root) return cli_usage_error(program, "--root and --window-id: give one of them");
    }
    // Nowhere to show the intro: os_start has said so.
    if (!os_start()) return 1;
    if (pages_path == nullptr) use_host_pages();
    shell_start_choice start;
    start.skip_launcher = start_now || fullscreen || no_vsync;
    start.fullscreen = fullscreen;
    start.vsync = !no_vsync;
    start.report_first_frame = std::getenv("CRACKTRO_REPORT_FIRST_FRAME") != nullptr;
    start.in_host_window = on_root || window_id;
    start.host_window = host;
    display_settings.scale = int32_t(scale);
    // A screensaver is seen, not heard.
    music_set_muted(mute || start.in_host_window);
    const int32_t status = shell_run(start);
    os_finish();
    return status;
}
