// The music player over the real engine and the scripted sound device: what
// a start queues and in which order, silence until the resume, the stream
// sample for sample across the buffers and across a pause, the go-back to
// track 1 in the middle of a refill, a tune after a tune, and the quiet ways
// in which it fails.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "music/music_player_internal.h"
#include "music_fixture.h"
#include "platform/double/os_double.h"
#include "platform/double/os_double_audio.h"
#include "sc68_pack.h"

namespace {

// Checks the music player by comparing what reaches the scripted sound device with what a separate
// engine renders from the same image. A typical test builds an image, takes its reference while
// the player is stopped, starts and resumes the player, lets the double play some buffers, then
// compares the samples and the logged device calls. The player's handles and buffers and the
// double's logs are shared state, so the fixture resets the double before a test and stops the
// player after it. Tests that loop over cases do both themselves in each pass.
constexpr int quarter = music_buffer_frames;

// The result accumulates: after os_double_audio_play(1) and then os_double_audio_play(3) it holds
// four buffers, until the double is reset or told to forget.
std::vector<int16_t> played() {
    const std::vector<uint8_t> bytes = os_double_audio_played();
    std::vector<int16_t> out(bytes.size() / 2);
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

// Counts are in frames of two interleaved samples, so frame n begins at index 2 * n. The range
// must lie inside v; nothing checks it here.
std::vector<int16_t> frames_of(const std::vector<int16_t>& v, size_t first, size_t count) {
    return std::vector<int16_t>(v.begin() + 2 * first, v.begin() + 2 * (first + count));
}

// Cuts each logged call at its first space, so "wave_open format=..." becomes "wave_open" and a
// call without arguments stays whole. Error text lookups are dropped so that they don't disturb
// the expected sequences.
std::vector<std::string> device_calls() {
    std::vector<std::string> out;
    for (const std::string& call : os_double_audio_calls())
        if (call.rfind("wave_error_text", 0) != 0) out.push_back(call.substr(0, call.find(' ')));
    return out;
}

// rfind with position 0 matches only at the start of the string, so a box is counted by its call
// name and not by the text it shows.
int boxes() {
    int n = 0;
    for (const std::string& call : os_double_calls()) n += call.rfind("message_box", 0) == 0;
    return n;
}

const std::vector<std::string> priming = {"wave_open",    "wave_pause", "wave_prepare",
                                          "wave_prepare", "wave_write", "wave_write"};

class music_player : public ::testing::Test {
  protected:
    void SetUp() override { os_double_reset(); }
    void TearDown() override {
        music_stop();
        music_set_muted(false);
        EXPECT_EQ(engine_handle, nullptr);
        EXPECT_EQ(device_handle, wave_device{});
        EXPECT_EQ(os_double_audio_now().stale_calls, 0);
        wave_memory = saved_memory;
        os_double_reset();
    }
    void start(const std::vector<uint8_t>& image) { music_start(image.data(), image.size()); }
    wave_memory_routines saved_memory = wave_memory;
};

TEST_F(music_player, stop_and_resume_do_nothing_when_there_is_nothing) {
    music_stop();
    music_stop();
    music_resume();
    EXPECT_TRUE(os_double_audio_calls().empty());

    const std::vector<uint8_t> image = counter_image(200);
    start(image);
    music_resume();
    music_resume();
    music_stop();
    // Counts the raw log, so a second stop or a late resume that reached the device in any way
    // would show.
    const size_t after_stop = os_double_audio_calls().size();
    music_stop();
    music_resume();
    EXPECT_EQ(os_double_audio_calls().size(), after_stop);
    std::vector<std::string> expected = priming;
    expected.insert(expected.end(), {"wave_restart", "wave_reset", "wave_close"});
    EXPECT_EQ(device_calls(), expected) << "the device set playing once per start";
    EXPECT_EQ(boxes(), 0);
}

TEST_F(music_player, start_queues_half_a_second_that_stays_silent_until_the_resume) {
    const std::vector<uint8_t> image = counter_image(200);
    // Four quarters cover the two primed buffers and one refill of each.
    const std::vector<int16_t> expected = reference(image, 4 * quarter);
    start(image);
    EXPECT_EQ(device_calls(), priming);
    EXPECT_EQ(os_double_audio_calls().at(0),
              "wave_open format=0100020044ac000010b10200040010000000");
    EXPECT_EQ(os_double_audio_now().queued, 2);
    // Reads the player's buffers directly, before anything is played: the first quarter second is
    // already in buffer_a and the second in buffer_b.
    EXPECT_EQ(frames_of(std::vector<int16_t>(buffer_a, buffer_a + 2 * quarter), 0, quarter),
              frames_of(expected, 0, quarter));
    EXPECT_EQ(std::vector<int16_t>(buffer_b, buffer_b + 2 * quarter),
              frames_of(expected, quarter, quarter));
    EXPECT_EQ(os_double_audio_play(2), 0) << "paused";
    EXPECT_TRUE(played().empty());

    // The first sound after the resume is the first frame rendered, and the
    // buffers follow each other sample for sample, refills included.
    music_resume();
    EXPECT_EQ(os_double_audio_play(1), 1);
    EXPECT_EQ(played(), frames_of(expected, 0, quarter));
    EXPECT_EQ(os_double_audio_play(3), 3);
    EXPECT_EQ(played(), expected);
    EXPECT_EQ(os_double_audio_now().queued, 2);
    EXPECT_EQ(boxes(), 0);
}

// Muted, the device is handed silence while the tune goes on: unmuted, the
// next quarter second rendered is the tune's own at that point, not where it
// was muted; each change takes effect from the next buffer rendered.
TEST_F(music_player, muted_it_hands_silence_and_unmuted_the_tune_in_step) {
    const std::vector<uint8_t> image = counter_image(200);
    const std::vector<int16_t> expected = reference(image, 8 * quarter);
    const std::vector<int16_t> silence(2 * size_t(quarter), 0);
    ASSERT_NE(frames_of(expected, 3 * quarter, quarter), silence);
    music_set_muted(true);
    EXPECT_TRUE(music_muted());
    start(image); // the two buffers rendered at the start are silent too
    music_resume();
    ASSERT_EQ(os_double_audio_play(1), 1); // its refill renders frames 2q to 3q, muted
    music_set_muted(false);
    ASSERT_EQ(os_double_audio_play(5), 5); // refilled from 3q on, unmuted
    music_set_muted(true);
    ASSERT_EQ(os_double_audio_play(2), 2); // rendered before, then muted from 8q on
    const std::vector<int16_t> out = played();
    ASSERT_EQ(out.size(), 2 * 8 * size_t(quarter));
    for (int b = 0; b < 8; ++b) {
        const bool heard = b >= 3;
        EXPECT_EQ(frames_of(out, size_t(b) * quarter, quarter),
                  heard ? frames_of(expected, size_t(b) * quarter, quarter) : silence)
            << "buffer " << b;
    }
    ASSERT_EQ(os_double_audio_play(2), 2);
    EXPECT_EQ(frames_of(played(), 8 * size_t(quarter), 2 * quarter),
              std::vector<int16_t>(4 * size_t(quarter), 0));
    music_set_muted(false);
}

// Paused, the device holds what it has queued and nothing is rendered; on
// resuming it plays on from the very next sample, none lost or repeated.
TEST_F(music_player, paused_it_holds_the_queue_and_resumes_at_the_next_sample) {
    const std::vector<uint8_t> image = counter_image(200);
    const std::vector<int16_t> expected = reference(image, 8 * quarter);
    music_pause(); // nothing to pause yet
    EXPECT_TRUE(os_double_audio_calls().empty());
    start(image);
    music_pause(); // not playing yet: the start's own pause stands
    EXPECT_EQ(device_calls(), priming);
    music_resume();
    ASSERT_EQ(os_double_audio_play(3), 3);

    const size_t before = device_calls().size();
    music_pause();
    music_pause();
    EXPECT_TRUE(os_double_audio_now().paused);
    EXPECT_EQ(os_double_audio_play(2), 0) << "a paused device plays nothing";
    EXPECT_EQ(os_double_audio_now().queued, 2) << "what was queued stays queued";
    std::vector<std::string> calls = device_calls();
    EXPECT_EQ(std::vector<std::string>(calls.begin() + long(before), calls.end()),
              std::vector<std::string>{"wave_pause"})
        << "paused once, and nothing rendered or queued meanwhile";

    music_resume();
    EXPECT_FALSE(os_double_audio_now().paused);
    ASSERT_EQ(os_double_audio_play(5), 5);
    EXPECT_EQ(played(), expected);
    calls = device_calls();
    EXPECT_EQ(calls.at(before + 1), "wave_restart");
    EXPECT_EQ(boxes(), 0);
}

TEST_F(music_player, end_of_track_inside_a_refill_goes_back_to_track_one_at_that_frame) {
    // 30 replay frames at 50 Hz: the end comes at stream frame 26,460, frame
    // 4,410 of the third buffer (the first refill of buffer_a).
    const int end = 30 * 882;
    // With 11,025 frames to a quarter this is 26,460 - 22,050 = 4,410; it serves only to name the
    // frame in a failure message.
    const int k = end - 2 * quarter;
    const std::vector<uint8_t> image = counter_image(300, 30);
    const std::vector<int16_t> once = reference(image, end);
    // Longer than the 30 replay frames, but the loop below reads only its first 44,100 - 26,460 =
    // 17,640 frames, which lie before the track's own end.
    const std::vector<int16_t> fresh = reference(image, 3 * quarter);
    start(image);
    music_resume();
    ASSERT_EQ(os_double_audio_play(4), 4);
    const std::vector<int16_t> out = played();
    ASSERT_EQ(out.size(), size_t(2 * 4 * quarter));
    EXPECT_EQ(frames_of(out, 0, end), once) << "the old track up to its end";
    // From frame k on, track 1 from its start (once the old track's last
    // sounds have left the mixer's filter), into the next buffer and on.
    const int settle = 64;
    for (int i = settle; i < 4 * quarter - end; ++i) {
        ASSERT_NEAR(out[2 * (end + i)], fresh[2 * i], 1) << "frame " << k + i << " of the refill";
        ASSERT_NEAR(out[2 * (end + i) + 1], fresh[2 * i + 1], 1);
    }
}

TEST_F(music_player, dialog_tune_then_main_tune_start_afresh) {
    const std::vector<uint8_t> dialog = counter_image(200);
    const std::vector<uint8_t> main_tune = counter_image(420);
    const std::vector<int16_t> main_expected = reference(main_tune, 2 * quarter);
    start(dialog);
    music_resume();
    ASSERT_EQ(os_double_audio_play(3), 3);
    const wave_device first_device = device_handle;
    const wave_header* first_a = header_a;
    music_stop();
    EXPECT_EQ(os_double_audio_now().closed, 1);

    // Without this, played() would still begin with the three dialog buffers.
    os_double_audio_forget_played();
    // Taken from the raw log but used below as an offset into the filtered one; the two agree as
    // long as no wave_error_text call has been logged before this point.
    const size_t before = os_double_audio_calls().size();
    start(main_tune);
    EXPECT_NE(device_handle, first_device);
    EXPECT_NE(device_handle, wave_device{});
    ASSERT_NE(header_a, nullptr);
    ASSERT_NE(header_b, nullptr);
    (void)first_a; // the old headers are given back; the addresses may come again
    EXPECT_EQ(header_a->flags & os_wave_in_queue, os_wave_in_queue);
    std::vector<std::string> calls = device_calls();
    EXPECT_EQ(std::vector<std::string>(calls.begin() + long(before), calls.end()), priming);
    music_resume();
    ASSERT_EQ(os_double_audio_play(2), 2);
    EXPECT_EQ(played(), main_expected) << "the main tune from its track 1";
}

// One device closed out of two opened, and two buffers queued, means the second start replaced the
// first player instead of running beside it.
TEST_F(music_player, a_start_over_a_running_player_stops_it_first) {
    const std::vector<uint8_t> image = counter_image(200);
    start(image);
    music_resume();
    start(image);
    EXPECT_NE(engine_handle, nullptr);
    EXPECT_EQ(os_double_audio_now().opened, 2);
    EXPECT_EQ(os_double_audio_now().closed, 1);
    EXPECT_EQ(os_double_audio_now().queued, 2);
}

TEST_F(music_player, a_rejected_image_or_no_device_is_silent_without_a_message) {
    const std::vector<uint8_t> not_an_image(300, 0x55);
    music_start(not_an_image.data(), not_an_image.size());
    EXPECT_NE(engine_handle, nullptr) << "the engine stays until the stop";
    EXPECT_TRUE(os_double_audio_calls().empty());
    music_resume();
    music_stop();
    EXPECT_EQ(engine_handle, nullptr);
    EXPECT_EQ(boxes(), 0);
    music_start(nullptr, 0); // the empty image a build without tunes has
    EXPECT_TRUE(os_double_audio_calls().empty());
    music_stop();

    const std::vector<uint8_t> image = counter_image(200);
    // os_wave_no_memory: the device's own thread could not start.
    for (uint32_t answer : {os_wave_bad_device_id, os_wave_allocated, os_wave_no_driver,
                            os_wave_bad_format, os_wave_no_memory, os_wave_error}) {
        SCOPED_TRACE(answer);
        os_double_reset();
        os_double_audio.open_result = answer;
        start(image);
        EXPECT_EQ(device_handle, wave_device{});
        music_resume();
        music_stop();
        EXPECT_EQ(device_calls(), std::vector<std::string>{"wave_open"});
        EXPECT_EQ(boxes(), 0);
    }
    // The engine was given back each time: a new one can be made.
    api68_init_t init{};
    init.alloc = malloc;
    init.release = free;
    api68_t* e = api68_init(&init);
    EXPECT_NE(e, nullptr);
    api68_shutdown(e);
}

// Allocations still allowed: a negative value sets no limit, and at 0 each further request fails.
// With 2, two requests succeed and the third returns null.
int allocations_left = -1;
void* failing_allocate(size_t size) {
    if (allocations_left == 0) return nullptr;
    if (allocations_left > 0) --allocations_left;
    // Zeroed memory that pairs with the free set beside it in wave_memory.
    return calloc(1, size);
}

TEST_F(music_player, no_memory_for_a_header_leaves_the_device_open_and_paused) {
    const std::vector<uint8_t> image = counter_image(200);
    for (int failing : {0, 1, 2}) { // header_a, its record, header_b
        SCOPED_TRACE(failing);
        os_double_reset();
        wave_memory = {failing_allocate, free};
        allocations_left = failing + 1; // past the format block
        start(image);
        // Holds even when header_b is the one that fails: header_a exists by then, yet nothing has
        // been prepared or written, so both headers are obtained before either is used.
        EXPECT_EQ(os_double_audio_now().queued, 0);
        EXPECT_EQ(device_calls(), (std::vector<std::string>{"wave_open", "wave_pause"}));
        EXPECT_TRUE(os_double_audio_now().paused);
        music_resume();
        music_stop();
        EXPECT_EQ(os_double_audio_now().closed, 1);
        EXPECT_EQ(boxes(), 0);
        // Only after the stop, so that blocks from failing_allocate go back through the routines
        // that were in force when they were made.
        wave_memory = saved_memory;
    }
}

TEST_F(music_player, a_buffer_that_cannot_be_queued_is_shown_and_the_other_goes_on) {
    const std::vector<uint8_t> image = counter_image(200);
    const std::vector<int16_t> expected = reference(image, 4 * quarter);
    // One scripted result, used up by the first write, which is buffer_a's; the write of buffer_b
    // succeeds.
    os_double_audio.write_results = {os_wave_no_memory};
    start(image);
    // An assertion that ends the test, because back() below needs a log that isn't empty.
    ASSERT_EQ(boxes(), 1);
    EXPECT_EQ(os_double_calls().back(),
              "message_box owner=0x0 caption=Error flags=0x2000 text=device text for error 7");
    EXPECT_EQ(os_double_audio_now().queued, 1);
    music_resume();
    ASSERT_EQ(os_double_audio_play(3), 3);
    // buffer_b alone, refilled each time with the next quarter second.
    const std::vector<int16_t> out = played();
    // The first quarter was rendered into buffer_a and is never heard, so the sound begins at
    // frame 11,025 of the reference and the refill carries on at 22,050.
    EXPECT_EQ(frames_of(out, 0, quarter), frames_of(expected, quarter, quarter));
    EXPECT_EQ(frames_of(out, quarter, quarter), frames_of(expected, 2 * quarter, quarter));
    EXPECT_EQ(boxes(), 1);
}

TEST_F(music_player, completions_after_the_stop_began_do_nothing) {
    const std::vector<uint8_t> image = counter_image(200);
    for (bool on_caller : {true, false}) {
        SCOPED_TRACE(on_caller ? "reset completes on the caller" : "on the playing thread");
        os_double_reset();
        os_double_audio.reset_completes_on_caller = on_caller;
        start(image);
        if (!on_caller) os_double_audio_start_thread();
        music_resume();
        // Both are copied before the stop, which clears device_handle; the late completion at the
        // end of the pass needs the old values.
        wave_header* a = header_a;
        const wave_device device = device_handle;
        music_stop();
        // The thread must have ended before the log is read, or it could still be adding to it.
        os_double_audio_stop_thread();
        const std::vector<std::string> calls = device_calls();
        // Guards the index below: with fewer than two calls, size() - 2 would wrap around.
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls[calls.size() - 2], "wave_reset") << "nothing after the reset but the close";
        EXPECT_EQ(calls.back(), "wave_close");
        EXPECT_TRUE(music_stop_requested());

        // A completion that raced the detach reaches the refill: nothing.
        const size_t before = os_double_audio_calls().size();
        // The headers were given back by the stop, so a is only a stale address here and the
        // refill must turn away without reading through it.
        EXPECT_EQ(music_refill(device, a, 0), 0);
        EXPECT_EQ(os_double_audio_calls().size(), before);
    }
}

} // namespace
