// Asks an X window to close the way a window manager's close button does:
// a WM_DELETE_WINDOW client message. Xvfb runs no window manager to do it.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "cli/cli.h"

namespace {

const cli_argument argument_table[] = {
    {"WINDOW_ID", "the X window, as xdotool prints it (decimal, or hex with 0x)"},
};

const cli_tool tool = {
    .name = "send_close",
    .synopsis = "WINDOW_ID",
    .summary = "A test helper of the end-to-end tests, not installed: asks an X window to close\n"
               "as a window manager's close button does (Xvfb runs no window manager).",
    .arguments = argument_table,
    .fewest_arguments = 1,
    .most_arguments = 1,
    .notes = "Exit status: 0 sent, 1 no display or the message could not be sent, 2 bad\n"
             "arguments.\n",
};

} // namespace

int main(int argc, char** argv) {
    if (!cli_open_standard_streams()) return cli_status_failure;
    std::vector<const char*> arguments;
    if (const int status = cli_parse(tool, argc, argv, &arguments); status != cli_go_on)
        return status;
    char* end = nullptr;
    const unsigned long id = std::strtoul(arguments[0], &end, 0);
    if (*arguments[0] == '\0' || *end != '\0' || id == 0)
        return cli_usage_error(tool, "WINDOW_ID %s: must be an X window id", arguments[0]);
    Display* display = XOpenDisplay(nullptr);
    if (!display) return cli_failure(tool, "cannot open the X display");
    const Window window = Window(id);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return sent ? 0 : cli_failure(tool, "cannot send the close request to window %s", arguments[0]);
}
