#include <iterator>
#include <vector>

#include "cli/cli.h"
#include "platform/os.h"
#include "shell/shell.h"

namespace {

const cli_tool program = {
    .name = "cracktro",
    .synopsis = "",
    .summary = "Shows the intro: a shaded cube tumbling on an imitated 320 x 200 Amiga screen\n"
               "while four pages of greetings are typed and our chip-music tune plays.\n"
               "A launcher dialog comes first: tick FullScreen and VSync, then Retro! starts\n"
               "the intro, and or Die! or closing the dialog leaves.",
    .notes = "Escape, a left click in the window or closing the window ends the intro.\n"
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
             "display went away under it, 2 bad arguments.\n",
};

} // namespace

int main(int argc, char** argv) {
    if (!cli_open_standard_streams()) return cli_status_failure;
    std::vector<const char*> arguments;
    // Only options make the program print, and then it ends at once.
    if (argc > 1) os_use_parent_console();
    if (const int status = cli_parse(program, argc, argv, &arguments); status != cli_go_on)
        return status;
    // Nowhere to show the intro: os_start has said so.
    if (!os_start()) return 1;
    const int32_t status = shell_run();
    os_finish();
    return status;
}
