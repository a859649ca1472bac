// The double's process and clocks: the counter stands still within a pass and
// moves on with every peek (os_window.cpp), as wall-clock time would.
#include "platform/os_process.h"

#include "platform/double/double_internal.h"

int64_t double_clock = 0;

void double_process_reset() {
    double_clock = 0;
}

bool os_start() {
    os_double_record("start");
    return os_double.start_ok;
}
void os_finish() {
    os_double_record("finish");
}

void os_use_parent_console() {
    os_double_record("use_parent_console");
}

const char* os_host_pages(size_t*) {
    os_double_record("host_pages");
    return nullptr;
}

void os_host_pages_refused(const char*) {
    os_double_record("host_pages_refused");
}

os_instance os_module_instance() {
    os_double_record("module_instance");
    return os_instance(0x400000);
}

bool os_counter_frequency(int64_t* counts_per_second) {
    os_double_record("counter_frequency");
    if (counts_per_second)
        *counts_per_second = os_double.counter_available ? os_double.counter_frequency : 0;
    return os_double.counter_available;
}

bool os_read_counter(int64_t* count) {
    os_double_record("read_counter");
    int64_t reading = double_clock;
    if (!os_double.counter_readings.empty()) {
        reading = os_double.counter_readings.front();
        os_double.counter_readings.pop_front();
    }
    if (count) *count = reading;
    return os_double.counter_available;
}

uint32_t os_tick_ms() {
    os_double_record("tick_ms");
    return os_double.tick_ms;
}

bool os_read_setting(const char* name, uint32_t* value) {
    os_double_record(std::string("read_setting ") + (name ? name : "?"));
    if (!name || !value) return false;
    const auto found = os_double.settings.find(name);
    if (found == os_double.settings.end()) return false;
    *value = found->second;
    return true;
}

bool os_write_setting(const char* name, uint32_t value) {
    os_double_record(std::string("write_setting ") + (name ? name : "?") + " " +
                     std::to_string(value));
    if (!name || !os_double.settings_writable) return false;
    os_double.settings[name] = value;
    return true;
}
