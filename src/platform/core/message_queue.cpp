// The thread's queue of input messages (message_queue.h): a short array in
// the order posted; a merge or an eviction moves the rest up, which costs
// nothing next to a frame at 256 messages.
#include "platform/core/message_queue.h"

#include <cstring>

namespace {

// What a full queue gives up first: the lowest rank, the newest of it, so
// that what stays is what a queue that refused those would hold.
enum core_rank { core_rank_repeat, core_rank_input, core_rank_kept };

os_message core_queue[core_queue_capacity];
int core_count = 0;

bool core_is_key(uint32_t id) {
    return id == os_msg_key_down || id == os_msg_key_up || id == os_msg_system_key_down ||
           id == os_msg_system_key_up;
}

core_rank core_rank_of(const os_message& m) {
    if (m.id == os_msg_mouse_move) return core_rank_repeat;
    const uint32_t data = uint32_t(m.lparam);
    const bool repeat =
        (m.id == os_msg_key_down || m.id == os_msg_system_key_down || m.id == os_msg_char) &&
        (data & os_key_data_was_down);
    if (repeat) return core_rank_repeat;
    if (core_is_key(m.id)) {
        // Escape ends the intro and leaves a dialog; Alt+F4 closes a window.
        if (m.wparam == os_key_escape) return core_rank_kept;
        if (m.wparam == os_key_f4 && (data & os_key_data_alt)) return core_rank_kept;
        return core_rank_input;
    }
    if (m.id == os_msg_char) return core_rank_input;
    return core_rank_kept;
}

void core_remove(int i) {
    std::memmove(&core_queue[i], &core_queue[i + 1],
                 sizeof(os_message) * size_t(core_count - i - 1));
    --core_count;
}

} // namespace

void core_queue_post(const os_message& message) {
    if (message.id == os_msg_mouse_move) {
        for (int i = 0; i < core_count; i++) {
            if (core_queue[i].id == os_msg_mouse_move && core_queue[i].window == message.window) {
                core_remove(i);
                break; // there is never more than one
            }
        }
    }
    if (core_count == core_queue_capacity) {
        const core_rank rank = core_rank_of(message);
        int lowest = -1;
        for (int i = 0; i < core_count; i++)
            if (lowest < 0 || core_rank_of(core_queue[i]) <= core_rank_of(core_queue[lowest]))
                lowest = i;
        // Nothing lower waits: the newest is dropped, as the system's own
        // full queue refuses a post. (A queue full of kept messages already
        // holds what ends the intro, many times over.)
        if (core_rank_of(core_queue[lowest]) >= rank) return;
        core_remove(lowest);
    }
    core_queue[core_count++] = message;
}

bool core_queue_take(os_message* message) {
    if (core_count == 0) return false;
    *message = core_queue[0];
    core_remove(0);
    return true;
}

int core_queue_count() {
    return core_count;
}

void core_queue_forget_window(os_window window) {
    for (int i = core_count - 1; i >= 0; i--)
        if (core_queue[i].window == window) core_remove(i);
}

void core_queue_clear() {
    core_count = 0;
}
