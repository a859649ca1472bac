// The wave output layer over the scripted sound device: the open's result
// codes and format bytes, missing arguments and memory, the error box, the
// per-header callbacks through the device's completions, detaching, and a
// stream kept going by callbacks that queue their header again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "music/wave_out.h"
#include "platform/double/os_double.h"
#include "platform/double/os_double_audio.h"

namespace {

const wave_format standard_format = {1, 2, 44100, 176400, 4, 16, 0, nullptr};
const std::string standard_format_bytes = "0100"     // PCM
                                          "0200"     // 2 channels
                                          "44ac0000" // 44,100 per second
                                          "10b10200" // 176,400 bytes per second
                                          "0400"     // 4 bytes a frame
                                          "1000"     // 16 bits
                                          "0000";    // no extra bytes

struct callback_call {
    wave_device device;
    wave_header* header;
    uint32_t value;
};
std::vector<callback_call> callback_calls;

int record_callback(wave_device device, wave_header* header, uint32_t value) {
    callback_calls.push_back({device, header, value});
    return 0;
}

// Keeps the stream going: prepares and queues its own header again.
char requeue_data[64];
int requeue_callback(wave_device device, wave_header* header, uint32_t value) {
    callback_calls.push_back({device, header, value});
    wave_unprepare(device, header);
    wave_prepare(device, header, requeue_data, sizeof requeue_data);
    wave_write(device, header, requeue_callback, value + 1);
    return 0;
}

// Allocation that fails at the n-th call from now (0 = next), counting blocks.
int allocations_until_failure = -1;
int live_blocks = 0;
void* failing_allocate(size_t size) {
    if (allocations_until_failure == 0) return nullptr;
    if (allocations_until_failure > 0) --allocations_until_failure;
    ++live_blocks;
    return std::calloc(1, size);
}
void counted_release(void* block) {
    if (block) --live_blocks;
    std::free(block);
}

std::vector<std::string> boxes() {
    std::vector<std::string> out;
    for (const std::string& call : os_double_calls())
        if (call.rfind("message_box", 0) == 0) out.push_back(call);
    return out;
}

std::string error_box(uint32_t code) {
    // No owner, caption "Error", OK alone and task-modal (0x2000).
    return "message_box owner=0x0 caption=Error flags=0x2000 text=device text for error " +
           std::to_string(code);
}

int count_calls(const std::string& prefix) {
    int n = 0;
    for (const std::string& call : os_double_audio_calls()) n += call.rfind(prefix, 0) == 0;
    return n;
}

class wave_out : public ::testing::Test {
  protected:
    void SetUp() override {
        os_double_reset();
        callback_calls.clear();
        allocations_until_failure = -1;
        live_blocks = 0;
        wave_memory = {failing_allocate, counted_release};
    }
    void TearDown() override {
        for (wave_header* h : made) wave_detach_header(h);
        wave_close(device);
        for (wave_header* h : made) wave_release_header(h);
        wave_memory = saved_memory;
        os_double_reset();
    }
    wave_device open() {
        EXPECT_EQ(wave_open(&standard_format, &device), wave_ok);
        return device;
    }
    wave_header* header() {
        wave_header* h = nullptr;
        EXPECT_EQ(wave_create_header(&h), wave_ok);
        made.push_back(h);
        return h;
    }
    wave_device device{};
    std::vector<wave_header*> made;
    wave_memory_routines saved_memory = wave_memory;
    char data_a[400] = {};
    char data_b[400] = {};
};

TEST_F(wave_out, open_maps_the_devices_answers) {
    struct row {
        uint32_t answer;
        int result;
    } rows[] = {
        {os_wave_ok, 0},
        {os_wave_allocated, 1},
        {os_wave_bad_device_id, 2},
        {os_wave_no_driver, 3},
        {os_wave_no_memory, 4},
        {os_wave_bad_format, 5},
        {os_wave_synchronous_only, 6},
        // Not in the table: no handle either, and a result of its own.
        {os_wave_error, wave_open_failed},
        {os_wave_invalid_parameter, wave_open_failed},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.answer);
        os_double_reset();
        os_double_audio.open_result = w.answer;
        const wave_device before = wave_device(0xBEEF);
        wave_device d = before;
        EXPECT_EQ(wave_open(&standard_format, &d), w.result);
        if (w.answer == os_wave_ok) {
            EXPECT_EQ(d, os_double_audio_now().last_device);
            EXPECT_NE(d, wave_device{});
            wave_close(d);
        } else {
            EXPECT_EQ(d, before) << "a failed open stores no handle";
        }
        EXPECT_EQ(live_blocks, 0) << "the format block is given back";
        EXPECT_TRUE(boxes().empty()) << "an open reports through its result alone";
    }
}

TEST_F(wave_out, open_hands_over_the_packed_format_and_its_extra_bytes) {
    ASSERT_EQ(wave_open(&standard_format, &device), wave_ok);
    EXPECT_EQ(os_double_audio_calls().at(0), "wave_open format=" + standard_format_bytes);
    wave_close(device);
    device = {};

    os_double_reset();
    const uint8_t extra[3] = {0xAB, 0x00, 0x7F};
    wave_format with_extra = standard_format;
    with_extra.extra_size = 3;
    with_extra.extra = extra;
    ASSERT_EQ(wave_open(&with_extra, &device), wave_ok);
    std::string expected = standard_format_bytes;
    expected.replace(expected.size() - 4, 4, "0300");
    EXPECT_EQ(os_double_audio_calls().at(0), "wave_open format=" + expected + "ab007f");
    EXPECT_EQ(live_blocks, 0);
}

TEST_F(wave_out, missing_arguments_call_nothing) {
    wave_device d{};
    wave_header h{};
    EXPECT_EQ(wave_open(nullptr, &d), -2);
    EXPECT_EQ(wave_open(&standard_format, nullptr), -2);
    wave_format extra_missing = standard_format;
    extra_missing.extra_size = 2;
    EXPECT_EQ(wave_open(&extra_missing, &d), -2);
    EXPECT_EQ(wave_write(wave_device{}, &h, record_callback, 0), -2);
    EXPECT_EQ(wave_write(wave_device(1), nullptr, record_callback, 0), -2);
    EXPECT_EQ(wave_detach_header(nullptr), -2);
    EXPECT_EQ(wave_prepare(wave_device(1), nullptr, data_a, 4), 4); // its own answer
    EXPECT_EQ(wave_unprepare(wave_device(1), nullptr), 0);
    EXPECT_EQ(wave_create_header(nullptr), -2);
    EXPECT_EQ(wave_close(wave_device{}), 0);
    wave_dispatch(wave_device(1), os_wom_done, 0, 0, 0); // no header: nothing
    EXPECT_TRUE(os_double_audio_calls().empty());
    EXPECT_TRUE(callback_calls.empty());
    EXPECT_EQ(d, wave_device{});
}

TEST_F(wave_out, no_memory_leaves_nothing_behind) {
    allocations_until_failure = 0;
    EXPECT_EQ(wave_open(&standard_format, &device), 4);
    EXPECT_TRUE(os_double_audio_calls().empty()) << "no format block, no open";

    for (int failing : {0, 1}) {
        SCOPED_TRACE(failing);
        allocations_until_failure = failing;
        wave_header* h = reinterpret_cast<wave_header*>(uintptr_t(16));
        EXPECT_EQ(wave_create_header(&h), 4);
        EXPECT_EQ(h, nullptr);
        EXPECT_EQ(live_blocks, 0) << "no half-built header";
    }

    allocations_until_failure = -1;
    wave_header* h = header();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(live_blocks, 2);
    EXPECT_NE(h->user, 0u);
    auto* record = reinterpret_cast<wave_user_record*>(h->user);
    EXPECT_EQ(record->callback.load(), nullptr);
    EXPECT_EQ(record->value.load(), 0u);
    EXPECT_EQ(h->data, nullptr);
    EXPECT_EQ(h->flags, 0u);
}

TEST_F(wave_out, prepare_sets_the_buffer_and_keeps_the_callback) {
    open();
    wave_header* h = header();
    wave_write(device, h, record_callback, 7); // unprepared: refused, but the record is set
    h->bytes_recorded = 5;
    h->loops = 3;
    h->flags = os_wave_done;
    EXPECT_EQ(wave_prepare(device, h, data_a, 400), 0);
    EXPECT_EQ(h->data, data_a);
    EXPECT_EQ(h->length, 400u);
    EXPECT_EQ(h->bytes_recorded, 0u);
    EXPECT_EQ(h->loops, 0u);
    EXPECT_EQ(h->flags, os_wave_prepared); // cleared, then the device's own
    auto* record = reinterpret_cast<wave_user_record*>(h->user);
    EXPECT_EQ(record->callback.load(), record_callback);
    EXPECT_EQ(record->value.load(), 7u);

    // A second write replaces both.
    wave_write(device, h, requeue_callback, 9);
    EXPECT_EQ(record->callback.load(), requeue_callback);
    EXPECT_EQ(record->value.load(), 9u);
}

TEST_F(wave_out, failures_show_the_devices_own_text_and_answer_success) {
    open();
    wave_header* h = header();

    // Queueing a header that was never prepared: the device's own refusal.
    EXPECT_EQ(wave_write(device, h, record_callback, 0), 0);
    std::vector<std::string> shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], error_box(os_wave_unprepared));
    EXPECT_EQ(count_calls("wave_error_text code=34 size=255"), 1);

    // Unpreparing a header that is not prepared asks the device nothing.
    EXPECT_EQ(wave_unprepare(device, h), 0);
    EXPECT_EQ(count_calls("wave_unprepare"), 0);

    // Each failure code shows its own text.
    for (uint32_t code : {os_wave_invalid_handle, os_wave_no_memory, os_wave_invalid_parameter}) {
        SCOPED_TRACE(code);
        os_double_reset();
        open();
        wave_header* g = header();
        os_double_audio.prepare_results = {code};
        EXPECT_EQ(wave_prepare(device, g, data_a, 400), 0);
        EXPECT_EQ(g->flags, 0u) << "left as the device left it";
        os_double_audio.prepare_results = {};
        wave_prepare(device, g, data_a, 400);
        os_double_audio.write_results = {code};
        EXPECT_EQ(wave_write(device, g, record_callback, 0), 0);
        os_double_audio.unprepare_results = {code};
        EXPECT_EQ(wave_unprepare(device, g), 0);
        EXPECT_EQ(boxes(), std::vector<std::string>(3, error_box(code)));
    }
}

TEST_F(wave_out, completions_run_the_headers_callback_with_its_value) {
    open();
    wave_header* a = header();
    wave_header* b = header();
    wave_prepare(device, a, data_a, 400);
    wave_prepare(device, b, data_b, 400);
    wave_write(device, a, record_callback, 11);
    wave_write(device, b, record_callback, 22);
    EXPECT_EQ(os_double_audio_play(5), 2);
    ASSERT_EQ(callback_calls.size(), 2u);
    EXPECT_EQ(callback_calls[0].device, device);
    EXPECT_EQ(callback_calls[0].header, a);
    EXPECT_EQ(callback_calls[0].value, 11u);
    EXPECT_EQ(callback_calls[1].header, b);
    EXPECT_EQ(callback_calls[1].value, 22u);
    EXPECT_EQ(a->flags, os_wave_prepared | os_wave_done);
    EXPECT_EQ(wave_unprepare(device, a), 0);
    EXPECT_EQ(a->flags, os_wave_done);
    EXPECT_EQ(count_calls("wave_unprepare"), 1);

    // Opening and closing notices call nothing.
    callback_calls.clear();
    wave_dispatch(device, os_wom_open, 0, uintptr_t(a), 0);
    wave_dispatch(device, os_wom_close, 0, uintptr_t(a), 0);
    EXPECT_TRUE(callback_calls.empty());
    // Nor does a header without a record.
    wave_header bare{};
    wave_dispatch(device, os_wom_done, 0, uintptr_t(&bare), 0);
    EXPECT_TRUE(callback_calls.empty());
}

TEST_F(wave_out, detached_headers_call_nothing_also_when_a_reset_hands_them_back) {
    for (bool on_caller : {true, false}) {
        SCOPED_TRACE(on_caller ? "reset completes on the caller" : "on the playing thread");
        os_double_reset();
        callback_calls.clear();
        os_double_audio.reset_completes_on_caller = on_caller;
        if (!on_caller) os_double_audio_start_thread();
        open();
        wave_pause(device);
        wave_header* a = header();
        wave_header* b = header();
        wave_prepare(device, a, data_a, 400);
        wave_prepare(device, b, data_b, 400);
        wave_write(device, a, record_callback, 1);
        wave_write(device, b, record_callback, 2);
        EXPECT_EQ(wave_detach_header(a), 0);
        EXPECT_EQ(wave_detach_header(b), 0);
        EXPECT_EQ(wave_close(device), 0);
        const std::vector<std::string> calls = os_double_audio_calls();
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls[calls.size() - 2].rfind("wave_reset", 0), 0u);
        EXPECT_EQ(calls.back().rfind("wave_close", 0), 0u);
        EXPECT_EQ(os_double_audio_now().closed, 1) << "the reset emptied the queue";
        EXPECT_EQ(a->flags & os_wave_done, os_wave_done);
        EXPECT_EQ(b->flags & os_wave_done, os_wave_done);
        EXPECT_TRUE(callback_calls.empty());
        device = {};
        os_double_audio_stop_thread();
    }
}

TEST_F(wave_out, a_callback_that_queues_its_header_again_keeps_the_stream_going) {
    open();
    wave_header* h = header();
    wave_prepare(device, h, requeue_data, sizeof requeue_data);
    wave_write(device, h, requeue_callback, 0);
    EXPECT_EQ(os_double_audio_play(1000), 1000);
    ASSERT_EQ(callback_calls.size(), 1000u);
    EXPECT_EQ(callback_calls.back().value, 999u);
    EXPECT_EQ(os_double_audio_now().queued, 1);
    EXPECT_TRUE(boxes().empty());
    wave_detach_header(h);
}

TEST_F(wave_out, pause_and_restart_answer_one_when_done) {
    open();
    EXPECT_EQ(wave_pause(device), 1);
    EXPECT_TRUE(os_double_audio_now().paused);
    EXPECT_EQ(wave_restart(device), 1);
    EXPECT_FALSE(os_double_audio_now().paused);
    os_double_audio.pause_result = os_wave_error;
    os_double_audio.restart_result = os_wave_not_supported;
    EXPECT_EQ(wave_pause(device), 0);
    EXPECT_EQ(wave_restart(device), 0);
    EXPECT_EQ(wave_pause(wave_device(999)), 0);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(wave_out, a_released_header_must_have_left_the_queue) {
    open();
    wave_header* h = header();
    wave_prepare(device, h, data_a, 400);
    wave_write(device, h, record_callback, 0);
    EXPECT_EQ(wave_release_header(h), -2) << "still queued: kept";
    EXPECT_EQ(live_blocks, 2);
    wave_detach_header(h);
    wave_close(device);
    device = {};
    made.clear();
    EXPECT_EQ(wave_release_header(h), 0);
    EXPECT_EQ(live_blocks, 0);
}

} // namespace
