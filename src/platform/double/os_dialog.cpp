// The double's global memory, text conversion, dialogs, controls and
// pictures: every call logged, the dialog fed from the script, the template
// kept as it was when the dialog started.
#include "platform/os_dialog.h"

#include <vector>

#include "platform/double/double_internal.h"

namespace {

struct double_block {
    std::vector<uint8_t> bytes;
    bool held;
};

struct double_control {
    int32_t id;
    uint32_t style;
    uintptr_t check;
    os_image image;
};

constexpr uintptr_t double_dialog_handle = 0x1000;

std::vector<double_block> double_blocks;
std::vector<uint8_t> double_template;
std::vector<double_control> double_controls;
bool double_dialog_running = false;
bool double_dialog_ended = false;
intptr_t double_dialog_result = 0;

double_control* double_control_of(os_window control) {
    const uintptr_t v = uintptr_t(control);
    if (v <= double_dialog_handle || v > double_dialog_handle + double_controls.size())
        return nullptr;
    return &double_controls[v - double_dialog_handle - 1];
}

double_control* double_control_with_id(int32_t id) {
    for (double_control& c : double_controls)
        if (c.id == id) return &c;
    return nullptr;
}

void double_command(os_dialog_procedure procedure, int32_t id, uint32_t notification,
                    os_window from) {
    procedure(os_window(double_dialog_handle), os_msg_command,
              uintptr_t(uint32_t(id) & 0xFFFF) | uintptr_t(notification) << 16,
              intptr_t(uintptr_t(from)));
}

} // namespace

void double_dialog_reset() {
    double_blocks.clear();
    double_template.clear();
    double_controls.clear();
    double_dialog_running = false;
    double_dialog_ended = false;
    double_dialog_result = 0;
}

const std::vector<uint8_t>& os_double_last_dialog_template() {
    return double_template;
}

int32_t os_double_global_blocks_held() {
    int32_t n = 0;
    for (const double_block& b : double_blocks) n += b.held;
    return n;
}

uintptr_t os_double_check_state(int32_t id) {
    const double_control* c = double_control_with_id(id);
    return c ? c->check : 0;
}

os_image os_double_control_image(int32_t id) {
    const double_control* c = double_control_with_id(id);
    return c ? c->image : os_image{};
}

os_global_memory os_global_alloc(uint32_t flags, size_t bytes) {
    os_double_record("global_alloc flags=" + double_hex(flags) + " size=" + std::to_string(bytes));
    if (!os_double.global_alloc_ok) return {};
    // Memory not asked to be zeroed is not, so that a missing fill shows.
    double_blocks.push_back(
        {std::vector<uint8_t>(bytes ? bytes : 1, (flags & os_memory_zero_init) ? 0 : 0xCD), true});
    return os_global_memory(double_blocks.size());
}

void* os_global_lock(os_global_memory block) {
    os_double_record("global_lock");
    const uintptr_t v = uintptr_t(block);
    if (v == 0 || v > double_blocks.size() || !double_blocks[v - 1].held) return nullptr;
    return double_blocks[v - 1].bytes.data();
}

void os_global_unlock(os_global_memory) {
    os_double_record("global_unlock");
}

os_global_memory os_global_free(os_global_memory block) {
    os_double_record("global_free");
    const uintptr_t v = uintptr_t(block);
    if (v == 0 || v > double_blocks.size() || !double_blocks[v - 1].held) return block;
    double_blocks[v - 1].held = false;
    return {};
}

// Latin-1 is enough for the texts a test hands over.
int32_t os_ansi_to_utf16(const char* text, int32_t length, uint16_t* out, int32_t capacity) {
    os_double_record(std::string("ansi_to_utf16 text=") + (text ? text : "") +
                     " length=" + std::to_string(length) + " capacity=" + std::to_string(capacity));
    if (!text || length == 0 || length < -1 || capacity < 0) return 0;
    int32_t units = length;
    if (length == -1) {
        units = 0;
        while (text[units]) units++;
        units++;
    }
    if (capacity == 0) return units;
    if (units > capacity || !out) return 0;
    for (int32_t i = 0; i < units; i++) out[i] = static_cast<unsigned char>(text[i]);
    return units;
}

intptr_t os_dialog_box_indirect(os_instance instance, const void* dialog_template, os_window owner,
                                os_dialog_procedure procedure, intptr_t init_param) {
    os_double_record("dialog_box instance=" + double_hex(uintptr_t(instance)) + " owner=" +
                     double_hex(uintptr_t(owner)) + " param=" + double_hex(uintptr_t(init_param)));
    double_template.clear();
    for (const double_block& b : double_blocks)
        if (b.held && dialog_template == b.bytes.data()) double_template = b.bytes;
    if (!os_double.dialog_box_ok || !dialog_template || !procedure || double_dialog_running)
        return -1;
    double_controls.clear();
    double_dialog_running = true;
    double_dialog_ended = false;
    double_dialog_result = 0;
    const os_window dialog = os_window(double_dialog_handle);

    if (procedure(dialog, os_msg_init_dialog, 0, init_param))
        os_double_record("dialog_focus first_tab_stop");
    os_double_record("dialog_shown");
    while (!double_dialog_ended && !os_double.dialog_messages.empty()) {
        const os_message m = os_double.dialog_messages.front();
        os_double.dialog_messages.pop_front();
        if (m.id == os_double_click) {
            double_control* c = double_control_with_id(int32_t(m.wparam));
            if (!c) continue;
            if ((c->style & os_button_kind_mask) == os_button_auto_check_box)
                c->check = c->check == os_check_checked ? os_check_unchecked : os_check_checked;
            const uintptr_t slot = uintptr_t(c - double_controls.data());
            const os_window handle = os_window(double_dialog_handle + 1 + slot);
            double_command(procedure, c->id, os_button_clicked, handle);
            continue;
        }
        const intptr_t handled = procedure(dialog, m.id, m.wparam, m.lparam);
        // A close left to the default becomes a cancel, as on the system.
        if (m.id == os_msg_close && !handled && !double_dialog_ended)
            double_command(procedure, os_id_cancel, 0, os_window{});
    }
    double_dialog_running = false;
    if (!double_dialog_ended) {
        os_double_record("dialog_ran_dry");
        return -1;
    }
    os_double_record("dialog_closed");
    return double_dialog_result;
}

bool os_end_dialog(os_window dialog, intptr_t result) {
    os_double_record("end_dialog result=" + std::to_string(result));
    if (!double_dialog_running || uintptr_t(dialog) != double_dialog_handle) return false;
    double_dialog_ended = true;
    double_dialog_result = result;
    return true;
}

os_window os_create_control(uint32_t ex_style, const char* class_name, const char* text,
                            uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                            os_window parent, int32_t id, os_instance) {
    os_double_record(std::string("create_control class=") + (class_name ? class_name : "?") +
                     " text=" + (text ? text : "") + " style=" + double_hex(style) + " ex=" +
                     double_hex(ex_style) + " at " + std::to_string(x) + "," + std::to_string(y) +
                     " size " + std::to_string(width) + "x" + std::to_string(height) +
                     " parent=" + double_hex(uintptr_t(parent)) + " id=" + std::to_string(id));
    if (!os_double.create_control_ok || !double_dialog_running ||
        uintptr_t(parent) != double_dialog_handle)
        return {};
    double_controls.push_back({id, style, os_check_unchecked, os_image{}});
    return os_window(double_dialog_handle + double_controls.size());
}

intptr_t os_send_control_message(os_window control, uint32_t message, uintptr_t wparam,
                                 intptr_t lparam) {
    double_control* c = double_control_of(control);
    os_double_record("send_control id=" + std::to_string(c ? c->id : 0) +
                     " message=" + double_hex(message) + " wparam=" + double_hex(wparam) +
                     " lparam=" + double_hex(uintptr_t(lparam)));
    if (!c) return 0;
    switch (message) {
    case os_msg_button_set_check:
        c->check = wparam;
        return 0;
    case os_msg_button_get_check:
        return intptr_t(c->check);
    case os_msg_static_set_image: {
        const os_image previous = c->image;
        c->image = os_image(uintptr_t(lparam));
        return intptr_t(uintptr_t(previous));
    }
    default:
        return 0;
    }
}

bool os_place_control_after(os_window control, os_window after) {
    const double_control* c = double_control_of(control);
    const double_control* a = double_control_of(after);
    os_double_record("place_control id=" + std::to_string(c ? c->id : 0) +
                     " after=" + std::to_string(a ? a->id : 0));
    return c != nullptr && (a != nullptr || after == os_window{});
}

os_image os_load_image(os_instance instance, int32_t resource_id, uint32_t type, int32_t width,
                       int32_t height, uint32_t flags) {
    os_double_record("load_image instance=" + double_hex(uintptr_t(instance)) +
                     " id=" + std::to_string(resource_id) + " type=" + std::to_string(type) +
                     " size " + std::to_string(width) + "x" + std::to_string(height) +
                     " flags=" + double_hex(flags));
    return os_double.load_image_ok ? os_image(0xB17) : os_image{};
}

bool os_delete_image(os_image image) {
    os_double_record("delete_image " + double_hex(uintptr_t(image)));
    return image != os_image{};
}
