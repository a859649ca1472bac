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
#include "shell/shell.h"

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
        const bool takes_value = option->text != nullptr;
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

} // namespace

int main(int argc, char** argv) {
    if (!cli_open_standard_streams()) return cli_status_failure;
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
    // Nowhere to show the intro: os_start has said so.
    if (!os_start()) return 1;
    if (pages_path == nullptr) use_host_pages();
    shell_start_choice start;
    start.skip_launcher = start_now || fullscreen || no_vsync;
    start.fullscreen = fullscreen;
    start.vsync = !no_vsync;
    start.report_first_frame = std::getenv("CRACKTRO_REPORT_FIRST_FRAME") != nullptr;
    music_set_muted(mute);
    const int32_t status = shell_run(start);
    os_finish();
    return status;
}
