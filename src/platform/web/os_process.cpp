// The process in a browser tab: start-up and shut-down of the layer, and the
// page's clock (performance.now, in microseconds so that the counter is an
// integer with the precision the browser gives).
#include "platform/os_process.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <string>

#include "platform/core/dialog_driver.h"
#include "platform/web/web_internal.h"

bool web_started = false;

// A page can always show something.
bool os_start() {
    if (web_started) return true;
    web_events_start();
    web_page_state("starting");
    web_started = true;
    return true;
}

// The program has ended: the page shows its ended state, with a way to
// start again.
void os_finish() {
    web_audio_finish();
    web_gl_finish();
    core_dialog_finish();
    web_window_finish();
    web_display_finish();
    web_events_finish();
    if (web_started) web_page_state("ended");
    web_started = false;
}

void os_use_parent_console() {}

// clang-format off
// The pages in the address: "#pages=TEXT", TEXT encoded as encodeURIComponent
// encodes it (a link's "+" stays a plus sign), beside any other "&NAME=VALUE".
// Its length in UTF-8, -1 when there is none and -2 when it cannot be decoded.
EM_JS(int, web_host_pages_length, (), {
    var parts = location.hash.substring(1).split("&");
    for (var i = 0; i < parts.length; i++) {
        if (parts[i].indexOf("pages=") !== 0) continue;
        try {
            Module.cracktroHostPages = decodeURIComponent(parts[i].slice(6));
        } catch (e) {
            return -2;
        }
        return lengthBytesUTF8(Module.cracktroHostPages);
    }
    return -1;
});

EM_JS(void, web_host_pages_copy, (char* out, int size), {
    stringToUTF8(Module.cracktroHostPages, out, size);
});

// The page shows why beside the picture and the console has it.
EM_JS(void, web_host_pages_note, (const char* why), {
    var text = UTF8ToString(why);
    console.warn(text);
    var note = document.getElementById("pages-note");
    if (note) note.textContent = text;
    document.body.dataset.pages = "refused";
});
// clang-format on

const char* os_host_pages(size_t* size) {
    static std::string pages;
    const int length = web_host_pages_length();
    if (length == -2) {
        os_host_pages_refused("the address's pages are not encoded for a link (as "
                              "encodeURIComponent encodes them)");
        return nullptr;
    }
    if (length < 0) return nullptr;
    pages.assign(size_t(length) + 1, '\0');
    web_host_pages_copy(pages.data(), length + 1);
    pages.resize(size_t(length));
    *size = pages.size();
    return pages.data();
}

void os_host_pages_refused(const char* why) {
    const std::string text = std::string("The pages in this address are not typed: ") + why +
                             ". The intro types its own pages instead.";
    web_host_pages_note(text.c_str());
}

os_instance os_module_instance() {
    return os_instance(1);
}

bool os_counter_frequency(int64_t* counts_per_second) {
    if (counts_per_second) *counts_per_second = 1000000;
    return true;
}

bool os_read_counter(int64_t* count) {
    if (count) *count = int64_t(emscripten_get_now() * 1000.0);
    return true;
}

uint32_t os_tick_ms() {
    return uint32_t(int64_t(emscripten_get_now()));
}

bool os_read_setting(const char*, uint32_t*) {
    return false;
}

bool os_write_setting(const char*, uint32_t) {
    return false;
}
