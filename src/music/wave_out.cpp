#include "music/wave_out.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/os_message_box.h"

namespace {

void* wave_calloc(size_t size) {
    return std::calloc(1, size);
}

// The device's own text for the failure, task-modal so that the user sees it
// whichever window is in front; nothing goes back to the caller.
void wave_error_box(uint32_t error) {
    char text[256];
    std::memset(text, 0, sizeof text);
    os_wave_out_error_text(error, text, 255);
    os_message_box(os_window{}, text, "Error", os_box_ok | os_box_task_modal);
}

int wave_open_result(uint32_t error) {
    switch (error) {
    case os_wave_ok:
        return wave_ok;
    case os_wave_allocated:
        return wave_device_in_use;
    case os_wave_bad_device_id:
        return wave_no_such_device;
    case os_wave_no_driver:
        return wave_no_driver;
    case os_wave_no_memory:
        return wave_no_memory;
    case os_wave_bad_format:
        return wave_format_not_supported;
    case os_wave_synchronous_only:
        return wave_synchronous_only;
    default:
        return wave_open_failed;
    }
}

wave_user_record* wave_record(const wave_header* header) {
    return reinterpret_cast<wave_user_record*>(header->user);
}

} // namespace

wave_memory_routines wave_memory = {wave_calloc, std::free};

int wave_open(const wave_format* format, wave_device* device) {
    if (!format || !device) return wave_missing_argument;
    if (format->extra_size != 0 && !format->extra) return wave_missing_argument;
    auto* block = static_cast<uint8_t*>(
        wave_memory.allocate_zeroed(sizeof(os_wave_format) + format->extra_size));
    if (!block) return wave_no_memory;
    auto* system_format = new (block) os_wave_format;
    system_format->format_tag = format->format_tag;
    system_format->channels = format->channels;
    system_format->samples_per_second = format->samples_per_second;
    system_format->average_bytes_per_second = format->average_bytes_per_second;
    system_format->block_align = format->block_align;
    system_format->bits_per_sample = format->bits_per_sample;
    system_format->extra_size = format->extra_size;
    if (format->extra_size != 0)
        std::memcpy(block + sizeof(os_wave_format), format->extra, format->extra_size);
    os_wave_out opened{};
    const uint32_t error = os_wave_out_open(&opened, system_format, wave_dispatch, 0);
    wave_memory.release(block);
    if (error != os_wave_ok) return wave_open_result(error);
    *device = opened;
    return wave_ok;
}

int wave_close(wave_device device) {
    if (device == wave_device{}) return wave_ok;
    os_wave_out_reset(device);
    os_wave_out_close(device);
    return wave_ok;
}

int wave_create_header(wave_header** header) {
    if (!header) return wave_missing_argument;
    *header = nullptr;
    void* h = wave_memory.allocate_zeroed(sizeof(wave_header));
    if (!h) return wave_no_memory;
    void* r = wave_memory.allocate_zeroed(sizeof(wave_user_record));
    if (!r) {
        wave_memory.release(h);
        return wave_no_memory;
    }
    auto* created = new (h) wave_header{};
    auto* record = new (r) wave_user_record{};
    created->user = reinterpret_cast<uintptr_t>(record);
    *header = created;
    return wave_ok;
}

int wave_prepare(wave_device device, wave_header* header, void* data, uint32_t length) {
    if (!header) return wave_no_memory;
    header->data = static_cast<char*>(data);
    header->length = length;
    header->bytes_recorded = 0;
    header->flags = 0;
    header->loops = 0;
    const uint32_t error = os_wave_out_prepare(device, header, sizeof(wave_header));
    if (error != os_wave_ok) wave_error_box(error);
    return wave_ok;
}

int wave_unprepare(wave_device device, wave_header* header) {
    if (!header || !(header->flags & os_wave_prepared)) return wave_ok;
    const uint32_t error = os_wave_out_unprepare(device, header, sizeof(wave_header));
    if (error != os_wave_ok) wave_error_box(error);
    return wave_ok;
}

int wave_write(wave_device device, wave_header* header, wave_callback callback, uint32_t value) {
    if (!header || device == wave_device{}) return wave_missing_argument;
    if (wave_user_record* record = wave_record(header)) {
        // The value first: a completion that sees the new callback sees it too.
        record->value.store(value, std::memory_order_relaxed);
        record->callback.store(callback, std::memory_order_release);
    }
    const uint32_t error = os_wave_out_write(device, header, sizeof(wave_header));
    if (error != os_wave_ok) wave_error_box(error);
    return wave_ok;
}

int wave_detach_header(wave_header* header) {
    if (!header) return wave_missing_argument;
    wave_user_record* record = wave_record(header);
    if (record && record->callback.load(std::memory_order_acquire)) {
        record->callback.store(nullptr, std::memory_order_release);
        record->value.store(0, std::memory_order_relaxed);
    }
    return wave_ok;
}

int wave_release_header(wave_header* header) {
    if (!header || (header->flags & os_wave_in_queue)) return wave_missing_argument;
    if (wave_user_record* record = wave_record(header)) {
        record->~wave_user_record();
        wave_memory.release(record);
    }
    wave_memory.release(header);
    return wave_ok;
}

int wave_pause(wave_device device) {
    return os_wave_out_pause(device) == os_wave_ok ? 1 : 0;
}

int wave_restart(wave_device device) {
    return os_wave_out_restart(device) == os_wave_ok ? 1 : 0;
}

void wave_dispatch(wave_device device, uint32_t message, uintptr_t, uintptr_t param1, uintptr_t) {
    if (message != os_wom_done) return;
    auto* header = reinterpret_cast<wave_header*>(param1);
    if (!header) return;
    wave_user_record* record = wave_record(header);
    if (!record) return;
    const wave_callback callback = record->callback.load(std::memory_order_acquire);
    if (!callback) return;
    callback(device, header, record->value.load(std::memory_order_relaxed));
}
