// Modal dialogs for the backends whose system has none (SDL, the browser):
// the template is read as the system reads it, the dialog is a plain window
// of the backend's, of the template's size, and its controls are rectangles
// of it that this file keeps, paints in software (os_dialog_paint.cpp) and
// drives from the mouse and the keyboard in a modal loop of its own. The
// backend's driver (dialog_driver.h) makes the window, shows its pixels and
// hands over its input.
#include "platform/os_dialog.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "platform/art_file.h"
#include "platform/core/dialog_driver.h"
#include "platform/core/os_dialog_paint.h"
#include "platform/resources.h"

namespace {

constexpr int dialog_max = dialog_driver_slots;
constexpr int control_max = 16;
constexpr int image_max = 4;
constexpr size_t control_text_length = 128;
// Dialog handles lie above the windows' slots; a control's is its dialog's
// plus one plus its slot.
constexpr uintptr_t dialog_handle_base = 0x1000;
constexpr uintptr_t dialog_handle_step = 0x100;
constexpr int32_t image_max_side = 512;

enum class control_kind { push_button, check_box, picture, label, icon };

struct core_control {
    bool used;
    bool visible;
    int32_t id;
    control_kind kind;
    uint32_t style;
    char text[control_text_length];
    dialog_rect rect;
    uintptr_t check;
    os_image image;
    bool pressed;
};

struct core_dialog {
    bool used;
    os_dialog_procedure procedure;
    bool ended;
    intptr_t result;
    int32_t width, height;
    std::vector<uint32_t> pixels;
    core_control controls[control_max];
    // The controls' slots in their order for Tab and the arrows: as made,
    // unless os_place_control_after moved one.
    int order[control_max];
    int order_count;
    int32_t default_id; // the default push button's id, 0 for none
    int focus;          // the control with the keyboard focus, -1 for none
    int captured;       // the control the left button went down on, -1 for none
    bool space_held;
    bool dirty;
};

struct core_image {
    bool used;
    uint32_t generation;
    int32_t width, height;
    std::vector<uint32_t> pixels;
};

core_dialog dialogs[dialog_max];
core_image images[image_max];
uint32_t image_generation = 0;

os_window dialog_handle(int d) {
    return os_window(dialog_handle_base + uintptr_t(d) * dialog_handle_step);
}

int dialog_index(os_window window) {
    const uintptr_t v = uintptr_t(window);
    if (v < dialog_handle_base || (v - dialog_handle_base) % dialog_handle_step != 0) return -1;
    const uintptr_t d = (v - dialog_handle_base) / dialog_handle_step;
    return d < dialog_max && dialogs[d].used ? int(d) : -1;
}

os_window control_handle(int d, int c) {
    return os_window(uintptr_t(dialog_handle(d)) + 1 + uintptr_t(c));
}

core_control* control_of(os_window window, int* dialog_out = nullptr) {
    const uintptr_t v = uintptr_t(window);
    if (v < dialog_handle_base) return nullptr;
    const uintptr_t d = (v - dialog_handle_base) / dialog_handle_step;
    const uintptr_t c = (v - dialog_handle_base) % dialog_handle_step;
    if (d >= dialog_max || c == 0 || c > control_max || !dialogs[d].used) return nullptr;
    core_control& control = dialogs[d].controls[c - 1];
    if (!control.used) return nullptr;
    if (dialog_out) *dialog_out = int(d);
    return &control;
}

const core_image* image_of(os_image image) {
    const uintptr_t v = uintptr_t(image);
    const uintptr_t i = (v & 0xFF) - 1;
    if ((v & 0xFF) == 0 || i >= image_max || !images[i].used ||
        images[i].generation != uint32_t(v >> 8))
        return nullptr;
    return &images[i];
}

// --- The template -----------------------------------------------------------

uint32_t read_u16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

uint32_t read_u32(const uint8_t* p) {
    return read_u16(p) | read_u16(p + 2) << 16;
}

int32_t read_s16(const uint8_t* p) {
    return int32_t(int16_t(uint16_t(read_u16(p))));
}

constexpr size_t template_text_limit = 1024; // units of a menu, class or title

// Steps over a menu or class field: none, an ordinal, or a name. Null when a
// name runs on without its end.
const uint8_t* skip_name_or_ordinal(const uint8_t* p) {
    const uint32_t first = read_u16(p);
    if (first == 0) return p + 2;
    if (first == 0xFFFF) return p + 4;
    for (size_t i = 0; i < template_text_limit; i++, p += 2)
        if (read_u16(p) == 0) return p + 2;
    return nullptr;
}

// UTF-16 to the UTF-8 the backends' titles take; a lone surrogate becomes U+FFFD.
bool read_title(const uint8_t* p, char* out, size_t capacity) {
    size_t n = 0;
    auto put = [&](uint32_t code) {
        char bytes[4];
        size_t k = 0;
        if (code < 0x80) {
            bytes[k++] = char(code);
        } else if (code < 0x800) {
            bytes[k++] = char(0xC0 | code >> 6);
            bytes[k++] = char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            bytes[k++] = char(0xE0 | code >> 12);
            bytes[k++] = char(0x80 | (code >> 6 & 0x3F));
            bytes[k++] = char(0x80 | (code & 0x3F));
        } else {
            bytes[k++] = char(0xF0 | code >> 18);
            bytes[k++] = char(0x80 | (code >> 12 & 0x3F));
            bytes[k++] = char(0x80 | (code >> 6 & 0x3F));
            bytes[k++] = char(0x80 | (code & 0x3F));
        }
        // A title too long for the window's is cut at a whole character.
        if (n + k < capacity) {
            std::memcpy(out + n, bytes, k);
            n += k;
        }
    };
    for (size_t i = 0; i < template_text_limit; i++, p += 2) {
        uint32_t unit = read_u16(p);
        if (unit == 0) {
            out[n] = 0;
            return true;
        }
        if (unit >= 0xD800 && unit < 0xDC00) {
            const uint32_t low = read_u16(p + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                put(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                p += 2;
                i++;
                continue;
            }
            unit = 0xFFFD;
        } else if (unit >= 0xDC00 && unit < 0xE000) {
            unit = 0xFFFD;
        }
        put(unit);
    }
    return false;
}

struct template_info {
    uint32_t style;
    int32_t x, y;          // in pixels
    int32_t width, height; // of the client area, in pixels
    char title[256];
};

// Dialog units to pixels, rounded as the system rounds them.
int32_t units_to_pixels(int32_t units, int32_t base, int32_t per_base) {
    const int64_t scaled = int64_t(units) * base;
    return int32_t(scaled >= 0 ? (scaled + per_base / 2) / per_base
                               : -((-scaled + per_base / 2) / per_base));
}

// The controls a dialog shows are made by its procedure; a template that
// lists controls of its own, names a font or is of the extended kind is not
// one this layer reads.
bool read_template(const uint8_t* t, template_info* info) {
    if (read_u16(t) == 1 && read_u16(t + 2) == 0xFFFF) return false;
    info->style = read_u32(t);
    if (read_u16(t + 8) != 0 || (info->style & os_dialog_set_font)) return false;
    info->x = units_to_pixels(read_s16(t + 10), os_dialog_base_x, 4);
    info->y = units_to_pixels(read_s16(t + 12), os_dialog_base_y, 8);
    info->width = units_to_pixels(read_s16(t + 14), os_dialog_base_x, 4);
    info->height = units_to_pixels(read_s16(t + 16), os_dialog_base_y, 8);
    if (info->width <= 0 || info->height <= 0) return false;
    const uint8_t* p = skip_name_or_ordinal(t + 18);
    if (p) p = skip_name_or_ordinal(p);
    return p && read_title(p, info->title, sizeof info->title);
}

// --- Painting ---------------------------------------------------------------

int default_button(const core_dialog& d) {
    if (d.default_id == 0) return -1;
    for (int i = 0; i < control_max; i++) {
        const core_control& c = d.controls[i];
        if (c.used && c.visible && c.kind == control_kind::push_button && c.id == d.default_id)
            return i;
    }
    return -1;
}

bool push_button_focused(const core_dialog& d) {
    return d.focus >= 0 && d.controls[d.focus].kind == control_kind::push_button;
}

void paint(core_dialog& d) {
    const dialog_canvas canvas = {d.pixels.data(), d.width, d.height};
    dialog_fill(canvas, {0, 0, d.width, d.height}, dialog_face);
    // The frame of the button that Return presses: the focused push button,
    // or else the default one.
    const int framed = push_button_focused(d) ? d.focus : default_button(d);
    for (int i = 0; i < control_max; i++) {
        const core_control& c = d.controls[i];
        if (!c.used || !c.visible) continue;
        const bool focused = d.focus == i;
        switch (c.kind) {
        case control_kind::push_button:
            dialog_paint_push_button(canvas, c.rect, c.text, c.pressed, focused, framed == i);
            break;
        case control_kind::check_box:
            dialog_paint_check_box(canvas, c.rect, c.text, c.check == os_check_checked, c.pressed,
                                   focused);
            break;
        case control_kind::picture: {
            const core_image* image = image_of(c.image);
            dialog_paint_picture(canvas, c.rect, image ? image->pixels.data() : nullptr,
                                 image ? image->width : 0, image ? image->height : 0,
                                 c.style & os_static_centre_image, c.style & os_static_sunken);
            break;
        }
        case control_kind::label:
            dialog_paint_label(canvas, c.rect, c.text);
            break;
        case control_kind::icon:
            dialog_paint_icon(canvas, c.rect.x, c.rect.y, dialog_icon_named(c.text));
            break;
        }
    }
}

void present(int d) {
    paint(dialogs[d]);
    dialog_driver_present(d, dialogs[d].pixels.data(), dialogs[d].width, dialogs[d].height);
    dialogs[d].dirty = false;
}

// --- Behaviour --------------------------------------------------------------

bool is_button(const core_control& c) {
    return c.used && c.visible &&
           (c.kind == control_kind::push_button || c.kind == control_kind::check_box);
}

// The messages go to the procedure through the dialog's index, since a
// procedure may open a dialog of its own in between.
intptr_t call_procedure(int d, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    return dialogs[d].procedure(dialog_handle(d), message, wparam, lparam);
}

void send_command(int d, int32_t id, uint32_t notification, os_window from) {
    const uintptr_t wparam = uintptr_t(uint32_t(id) & 0xFFFF) | uintptr_t(notification) << 16;
    call_procedure(d, os_msg_command, wparam, intptr_t(uintptr_t(from)));
}

void click(int d, int c) {
    core_control& control = dialogs[d].controls[c];
    if (control.kind == control_kind::check_box &&
        (control.style & os_button_kind_mask) == os_button_auto_check_box)
        control.check = control.check == os_check_checked ? os_check_unchecked : os_check_checked;
    dialogs[d].dirty = true;
    send_command(d, control.id, os_button_clicked, control_handle(d, c));
}

// The close button, the window menu's Close, Alt+F4, a SIGTERM: a close the
// procedure leaves alone becomes a cancel, as the system's default does.
void close_request(int d) {
    const intptr_t handled = call_procedure(d, os_msg_close, 0, 0);
    if (!handled && !dialogs[d].ended) send_command(d, os_id_cancel, 0, os_window{});
}

int order_position(const core_dialog& d, int c) {
    for (int k = 0; k < d.order_count; k++)
        if (d.order[k] == c) return k;
    return -1;
}

void move_focus(core_dialog& d, bool backwards) {
    const int n = d.order_count;
    const int at = d.focus < 0 ? -1 : order_position(d, d.focus);
    for (int step = 1; n > 0 && step <= n; step++) {
        const int from = at < 0 ? (backwards ? 0 : n - 1) : at;
        const int next = d.order[(from + (backwards ? -step : step) + 2 * n) % n];
        if (is_button(d.controls[next])) {
            d.focus = next;
            break;
        }
    }
    d.space_held = false;
    for (core_control& c : d.controls) c.pressed = false;
    d.dirty = true;
}

int control_at(const core_dialog& d, int32_t x, int32_t y) {
    for (int i = control_max - 1; i >= 0; i--) {
        const core_control& c = d.controls[i];
        if (is_button(c) && x >= c.rect.x && y >= c.rect.y && x < c.rect.x + c.rect.width &&
            y < c.rect.y + c.rect.height)
            return i;
    }
    return -1;
}

bool inside(const core_control& c, int32_t x, int32_t y) {
    return x >= c.rect.x && y >= c.rect.y && x < c.rect.x + c.rect.width &&
           y < c.rect.y + c.rect.height;
}

void key_down(int d, const dialog_input& e) {
    core_dialog& dialog = dialogs[d];
    const uint32_t key = e.key;
    if (key == os_key_f4 && e.alt) {
        close_request(d);
    } else if (key == os_key_escape) {
        if (!e.repeat) send_command(d, os_id_cancel, 0, os_window{});
    } else if (key == os_key_tab) {
        move_focus(dialog, e.shift);
    } else if (key == os_key_down || key == os_key_right || key == os_key_up ||
               key == os_key_left) {
        // The system's dialogs move the focus with the arrows too, through
        // the controls of a group, and none of ours starts a group of its own.
        move_focus(dialog, key == os_key_up || key == os_key_left);
    } else if (key == os_key_space) {
        if (!e.repeat && dialog.focus >= 0 && dialog.captured < 0) {
            dialog.controls[dialog.focus].pressed = true;
            dialog.space_held = true;
            dialog.dirty = true;
        }
    } else if (key == os_key_return) {
        if (e.repeat) return;
        const int default_c = default_button(dialog);
        if (push_button_focused(dialog))
            click(d, dialog.focus);
        else if (default_c >= 0)
            click(d, default_c);
        else
            send_command(d, dialog.default_id ? dialog.default_id : os_id_ok, 0, os_window{});
    }
}

void key_up(int d, const dialog_input& e) {
    core_dialog& dialog = dialogs[d];
    if (e.key != os_key_space || !dialog.space_held) return;
    dialog.space_held = false;
    if (dialog.focus >= 0 && dialog.controls[dialog.focus].pressed) {
        dialog.controls[dialog.focus].pressed = false;
        click(d, dialog.focus);
    }
}

void mouse_button(int d, const dialog_input& e) {
    core_dialog& dialog = dialogs[d];
    if (e.kind == dialog_input_kind::left_down) {
        const int c = control_at(dialog, e.x, e.y);
        if (c < 0) return;
        // A click takes the focus, as it does on the system's buttons.
        if (dialog.focus >= 0) dialog.controls[dialog.focus].pressed = false;
        dialog.space_held = false;
        dialog.focus = c;
        dialog.captured = c;
        dialog.controls[c].pressed = true;
        dialog.dirty = true;
        return;
    }
    const int c = dialog.captured;
    if (c < 0) return;
    dialog.captured = -1;
    dialog.dirty = true;
    // Released outside, the press is let go without a click.
    if (!dialog.controls[c].pressed) return;
    dialog.controls[c].pressed = false;
    click(d, c);
}

void mouse_motion(int d, const dialog_input& e) {
    core_dialog& dialog = dialogs[d];
    if (dialog.captured < 0) return;
    core_control& c = dialog.controls[dialog.captured];
    const bool pressed = inside(c, e.x, e.y);
    if (pressed != c.pressed) dialog.dirty = true;
    c.pressed = pressed;
}

// Input from the backend's driver: only what reached the dialog's own window.
void handle_input(int d, const dialog_input& e) {
    core_dialog& dialog = dialogs[d];
    switch (e.kind) {
    case dialog_input_kind::close:
        close_request(d);
        break;
    case dialog_input_kind::focus_lost:
        // Whatever was held down is let go without a click.
        dialog.space_held = false;
        dialog.captured = -1;
        for (core_control& c : dialog.controls) c.pressed = false;
        dialog.dirty = true;
        break;
    case dialog_input_kind::repaint:
        dialog.dirty = true;
        break;
    case dialog_input_kind::key_down:
        key_down(d, e);
        break;
    case dialog_input_kind::key_up:
        key_up(d, e);
        break;
    case dialog_input_kind::left_down:
    case dialog_input_kind::left_up:
        mouse_button(d, e);
        break;
    case dialog_input_kind::motion:
        mouse_motion(d, e);
        break;
    }
}

void free_dialog(int d) {
    dialog_driver_close(d);
    dialogs[d].pixels = {};
    dialogs[d].used = false;
}

} // namespace

void core_dialog_finish() {
    for (int d = 0; d < dialog_max; d++)
        if (dialogs[d].used) free_dialog(d);
    for (core_image& image : images) image = {};
}

intptr_t os_dialog_box_indirect(os_instance, const void* dialog_template, os_window,
                                os_dialog_procedure procedure, intptr_t init_param) {
    if (!dialog_template || !procedure || !dialog_driver_usable()) return -1;
    static template_info info;
    if (!read_template(static_cast<const uint8_t*>(dialog_template), &info)) return -1;
    int d = -1;
    for (int i = 0; i < dialog_max && d < 0; i++)
        if (!dialogs[i].used) d = i;
    if (d < 0) return -1;
    if (!dialog_driver_open(d, info.title, info.x, info.y, info.width, info.height,
                            info.style & os_dialog_centre))
        return -1;
    core_dialog& dialog = dialogs[d];
    dialog = {};
    dialog.used = true;
    dialog.procedure = procedure;
    dialog.width = info.width;
    dialog.height = info.height;
    dialog.pixels.assign(size_t(info.width) * size_t(info.height), dialog_face);
    dialog.focus = -1;
    dialog.captured = -1;
    dialog.dirty = true;

    // No control of the template to hand the focus to; a procedure that
    // returns true has it given to the first tab stop among the controls it
    // made.
    const intptr_t give_focus = call_procedure(d, os_msg_init_dialog, 0, init_param);
    if (give_focus && !dialogs[d].ended) {
        for (int k = 0; k < dialogs[d].order_count; k++) {
            const core_control& c = dialogs[d].controls[dialogs[d].order[k]];
            if (is_button(c) && (c.style & os_style_tab_stop)) {
                dialogs[d].focus = dialogs[d].order[k];
                break;
            }
        }
    }
    if (!dialogs[d].ended) {
        // Painted before it is shown, so that it never shows empty and so that
        // the backend has settled how it shows the pixels before anyone can click.
        present(d);
        dialogs[d].dirty = true;
        dialog_driver_show(d);
    }
    while (!dialogs[d].ended) {
        if (dialog_driver_interrupted()) {
            close_request(d);
            continue;
        }
        if (dialogs[d].dirty) present(d);
        dialog_input e{};
        bool handled = false;
        while (!dialogs[d].ended && dialog_driver_poll(d, &e)) {
            handle_input(d, e);
            handled = true;
        }
        if (!handled && !dialogs[d].ended) dialog_driver_idle(d);
    }
    const intptr_t result = dialogs[d].result;
    free_dialog(d);
    return result;
}

bool os_end_dialog(os_window dialog, intptr_t result) {
    const int d = dialog_index(dialog);
    if (d < 0) return false;
    dialogs[d].ended = true;
    dialogs[d].result = result;
    return true;
}

os_window os_create_control(uint32_t, const char* class_name, const char* text, uint32_t style,
                            int32_t x, int32_t y, int32_t width, int32_t height, os_window parent,
                            int32_t id, os_instance) {
    const int d = dialog_index(parent);
    if (d < 0 || !class_name || !(style & os_style_child) || width < 0 || height < 0) return {};
    control_kind kind;
    if (strcasecmp(class_name, "BUTTON") == 0) {
        const uint32_t k = style & os_button_kind_mask;
        if (k == os_button_push || k == os_button_default_push)
            kind = control_kind::push_button;
        else if (k == os_button_check_box || k == os_button_auto_check_box)
            kind = control_kind::check_box;
        else
            return {};
    } else if (strcasecmp(class_name, "STATIC") == 0) {
        const uint32_t k = style & os_static_kind_mask;
        if (k == os_static_bitmap)
            kind = control_kind::picture;
        else if (k == os_static_left)
            kind = control_kind::label;
        else if (k == os_static_icon)
            kind = control_kind::icon;
        else
            return {};
    } else {
        return {};
    }
    core_dialog& dialog = dialogs[d];
    for (int c = 0; c < control_max; c++) {
        core_control& control = dialog.controls[c];
        if (control.used) continue;
        control = {};
        control.used = true;
        control.visible = style & os_style_visible;
        control.id = id;
        control.kind = kind;
        control.style = style;
        std::snprintf(control.text, sizeof control.text, "%s", text ? text : "");
        control.rect = {x, y, width, height};
        dialog.order[dialog.order_count++] = c;
        dialog.dirty = true;
        return control_handle(d, c);
    }
    return {};
}

intptr_t os_send_control_message(os_window control, uint32_t message, uintptr_t wparam,
                                 intptr_t lparam) {
    int d = dialog_index(control);
    if (d >= 0) {
        if (message == os_msg_dialog_set_default_id) {
            dialogs[d].default_id = int32_t(wparam & 0xFFFF);
            dialogs[d].dirty = true;
        }
        return 0;
    }
    core_control* c = control_of(control, &d);
    if (!c) return 0;
    switch (message) {
    case os_msg_button_get_check:
        return c->kind == control_kind::check_box ? intptr_t(c->check) : 0;
    case os_msg_button_set_check:
        if (c->kind == control_kind::check_box &&
            (wparam == os_check_checked || wparam == os_check_unchecked)) {
            c->check = wparam;
            dialogs[d].dirty = true;
        }
        return 0;
    case os_msg_static_set_image: {
        if (c->kind != control_kind::picture || wparam != os_image_bitmap) return 0;
        const os_image previous = c->image;
        c->image = os_image(uintptr_t(lparam));
        dialogs[d].dirty = true;
        return intptr_t(uintptr_t(previous));
    }
    case os_msg_static_get_image:
        return c->kind == control_kind::picture && wparam == os_image_bitmap
                   ? intptr_t(uintptr_t(c->image))
                   : 0;
    default:
        return 0;
    }
}

bool os_place_control_after(os_window control, os_window after) {
    int d = -1, d_after = -1;
    const core_control* c = control_of(control, &d);
    const core_control* a = after == os_window{} ? nullptr : control_of(after, &d_after);
    if (!c || (after != os_window{} && (!a || d_after != d)) || c == a) return false;
    core_dialog& dialog = dialogs[d];
    const int slot = int(c - dialog.controls);
    int k = order_position(dialog, slot);
    for (; k + 1 < dialog.order_count; k++) dialog.order[k] = dialog.order[k + 1];
    dialog.order_count--;
    const int to = a ? order_position(dialog, int(a - dialog.controls)) + 1 : 0;
    for (k = dialog.order_count; k > to; k--) dialog.order[k] = dialog.order[k - 1];
    dialog.order[to] = slot;
    dialog.order_count++;
    return true;
}

os_image os_load_image(os_instance, int32_t resource_id, uint32_t type, int32_t width,
                       int32_t height, uint32_t) {
    if (type != os_image_bitmap || width < 0 || height < 0) return {};
    const os_resource resource = os_find_resource(resource_id);
    if (!resource.bytes) return {};
    int slot = -1;
    for (int i = 0; i < image_max && slot < 0; i++)
        if (!images[i].used) slot = i;
    if (slot < 0) return {};

    std::vector<uint32_t> pixels(size_t(image_max_side) * image_max_side);
    int32_t w = 0, h = 0;
    if (!art_decode_bitmap(resource.bytes, resource.size, pixels.data(), pixels.size(), &w, &h))
        return {};
    core_image& image = images[slot];
    image = {};
    if (width == 0 && height == 0) {
        pixels.resize(size_t(w) * size_t(h));
        image.pixels = std::move(pixels);
        image.width = w;
        image.height = h;
    } else {
        // Asked for another size: stretched, nearest pixel, a zero side kept.
        const int32_t tw = width ? width : w, th = height ? height : h;
        if (tw > image_max_side || th > image_max_side) return {};
        image.pixels.resize(size_t(tw) * size_t(th));
        for (int32_t y = 0; y < th; y++)
            for (int32_t x = 0; x < tw; x++)
                image.pixels[size_t(y) * size_t(tw) + size_t(x)] =
                    pixels[size_t(y * h / th) * size_t(w) + size_t(x * w / tw)];
        image.width = tw;
        image.height = th;
    }
    image.used = true;
    image.generation = ++image_generation & 0xFFFFFF;
    return os_image(uintptr_t(image.generation) << 8 | uintptr_t(slot + 1));
}

bool os_delete_image(os_image image) {
    const core_image* found = image_of(image);
    if (!found) return false;
    images[found - images] = {};
    return true;
}
