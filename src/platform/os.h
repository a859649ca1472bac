// The operating-system services the intro uses, one header per service, shaped
// the way the shell calls them. Implementations, chosen at link time, live in
// a folder each: sdl/ (the product on Linux), win32/ (the native Windows
// port), web/ (the page in a browser) and double/ (the scripted test double);
// each has a file per service. What SDL and the page both lack of the system
// (the sound device, windows and the message queue's dispatching, dialogs,
// device contexts; message boxes for SDL) is written once in core/, over a
// driver header per service (wave_driver.h, window_driver.h, dialog_driver.h,
// gl_driver.h) that each of the two defines.
#pragma once

#include "platform/os_audio.h"
#include "platform/os_dialog.h"
#include "platform/os_display.h"
#include "platform/os_gl.h"
#include "platform/os_message_box.h"
#include "platform/os_process.h"
#include "platform/os_types.h"
#include "platform/os_window.h"
