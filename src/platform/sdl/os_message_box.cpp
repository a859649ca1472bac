// Message boxes through SDL's own, with the buttons and answers of ours.
#include "platform/os_message_box.h"

#include <cstdio>

#include <SDL.h>

#include "platform/sdl/sdl_internal.h"

int32_t os_message_box(os_window owner, const char* text, const char* caption, uint32_t flags) {
    const uint32_t icon = flags & os_box_icon_mask;
    SDL_MessageBoxData box{};
    box.flags = icon == os_box_icon_stop          ? SDL_MESSAGEBOX_ERROR
                : icon == os_box_icon_exclamation ? SDL_MESSAGEBOX_WARNING
                                                  : SDL_MESSAGEBOX_INFORMATION;
    const int i = sdl_window_index(owner);
    box.window = i >= 0 ? sdl_windows[i].window : nullptr;
    box.title = caption ? caption : "";
    box.message = text ? text : "";
    const SDL_MessageBoxButtonData ok[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
         os_answer_ok, "OK"}};
    const SDL_MessageBoxButtonData yes_no[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, os_answer_yes, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, os_answer_no, "No"}};
    if ((flags & os_box_buttons_mask) == os_box_yes_no) {
        box.buttons = yes_no;
        box.numbuttons = 2;
    } else {
        box.buttons = ok;
        box.numbuttons = 1;
    }
    int answer = -1;
    if (SDL_ShowMessageBox(&box, &answer) != 0) {
        // No way to show it (no display): the terminal is the last place left.
        std::fprintf(stderr, "%s: %s\n", box.title, box.message);
        return os_answer_none;
    }
    return answer < 0 ? os_answer_none : answer;
}
