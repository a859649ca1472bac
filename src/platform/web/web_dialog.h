// The page's keyboard goes to the open dialog, if there is one: the dialog
// driver's side of web_events.cpp. Private to src/platform/web/.
#pragma once

#include <cstdint>

// True when a dialog is open and took the key (a virtual key).
bool web_dialog_take_key(bool down, uint32_t key, bool repeat, bool shift, bool alt);
// The page is going away: the open dialog, if any, is asked to close.
void web_dialog_take_close();
