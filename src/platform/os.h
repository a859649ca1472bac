// The operating-system services the intro uses, one header per service, shaped
// the way the shell calls them. Implementations, chosen at link time, live in
// a folder each: sdl/ (the product on Linux), double/ (the scripted test
// double), win32/ (the native Windows port); each has a file per service.
#pragma once

#include "platform/os_audio.h"
#include "platform/os_dialog.h"
#include "platform/os_display.h"
#include "platform/os_gl.h"
#include "platform/os_message_box.h"
#include "platform/os_process.h"
#include "platform/os_types.h"
#include "platform/os_window.h"
