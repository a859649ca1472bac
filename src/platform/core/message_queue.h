// The thread's queue of input messages for the backends whose system keeps
// none of its own (SDL, the page) and for the double: what the system's
// input posts waits here in order until the program polls, under the rules
// of the system's own queue. Pending pointer moves of a window merge into
// one, the latest, at the end of the queue (a mouse that reports faster than
// the loop takes messages must not delay what comes after it). A full queue
// makes room by dropping what matters least: a merged move or a repeated key
// first, then an ordinary key, never a key that ends something (Escape,
// Alt+F4), a button, a close request or any other window message.
#pragma once

#include "platform/os_window.h"

constexpr int core_queue_capacity = 256;

void core_queue_post(const os_message& message);
// The oldest message, taken off; false when the queue is empty.
bool core_queue_take(os_message* message);
int core_queue_count();
// What waits for the window goes with it (a later window may get its handle).
void core_queue_forget_window(os_window window);
void core_queue_clear();
