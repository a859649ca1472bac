// The engine's operations over the real 68000: instances and memory, loading,
// the registers the calls receive, sound through the core, rendering in any
// split, track lengths and the end-of-track bit, the go-back, stop, and calls
// that go wrong.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/api68_internal.h"
#include "engine/byte_order.h"
#include "fixtures.h"
#include "sc68_pack.h"
#include "test_dsp.h"
#include "test_support.h"

namespace {

// Builds small sc68 images around 68000 fixture programs, plays them through the api68 calls and
// judges the outcome by the samples and status returned, the values the programs leave in the
// emulated RAM, and the error texts. paula_track and image_of make an image, open_with creates an
// engine and loads it, and render pulls sound, which is also what makes the music's calls run.
// Only one engine can exist at a time, so the test class owns it and closes the old one before
// opening another. At 44100 Hz and 50 play calls a second, one replay frame lasts 882 sample
// frames.
constexpr double rate = 44100.0;

// Reads the machine's memory directly and big-endian, as the 68000 stores it. The address is an
// offset into RAM; the tests use it for the results that fixtures leave from $1000 on.
uint32_t ram32(api68_t* e, uint32_t address) {
    return byte_order_get_be32(api68_machine(e)->ram + address);
}
uint16_t ram16(api68_t* e, uint32_t address) {
    return byte_order_get_be16(api68_machine(e)->ram + address);
}

// Describes a track for Paula (hardware value 4) whose code receives d0 in its init call. At 50 Hz
// its 100000 frames last 2000 seconds, so the end comes into play only where a test sets its own
// length.
sc68_pack_track paula_track(std::vector<uint8_t> code, uint32_t d0 = 0) {
    sc68_pack_track t;
    t.hardware = 4;
    t.frames = 100000; // a track without a length ends at once
    t.d0_given = true;
    t.d0 = d0;
    t.data = std::move(code);
    return t;
}

// Keeps the tracks in the given order; the api68 calls number them from 1. No default track is set
// here, so a test that needs one fills in the layout itself.
std::vector<uint8_t> image_of(std::vector<sc68_pack_track> tracks) {
    sc68_pack_image layout;
    layout.title = "fixture";
    layout.tracks = std::move(tracks);
    return sc68_pack_build(layout);
}

// Owns the one engine of a test, with its memory drawn from test_heap, so that a leak in any test
// shows up when the test is torn down.
class engine_test : public ::testing::Test {
  protected:
    void SetUp() override { test_heap::reset(); }
    void TearDown() override {
        // Must come before the count: an engine that the test left open still holds memory.
        close();
        EXPECT_EQ(test_heap::live, 0) << "memory not given back";
    }
    // Closes first because a second instance would be refused. The record is a member so that a
    // test can read back the rate the engine chose; 0 asks for the default. Returns null when
    // creation fails.
    api68_t* open(uint32_t sampling_rate = 0) {
        close();
        init_ = api68_init_t{};
        init_.sampling_rate = sampling_rate;
        init_.alloc = test_heap::alloc;
        init_.release = test_heap::release;
        engine_ = api68_init(&init_);
        return engine_;
    }
    // Returns null only when the engine cannot be created. A failed load is recorded as a test
    // failure, but the engine is still returned. The error texts are read only in that case, so
    // otherwise they stay queued for the test.
    api68_t* open_with(const std::vector<uint8_t>& image) {
        if (open() == nullptr) return nullptr;
        EXPECT_EQ(api68_load_mem(engine_, image.data(), image.size()), 0) << errors();
        return engine_;
    }
    // Clearing the pointer makes a second call harmless, which matters because open and TearDown
    // both call this whether or not an engine exists.
    void close() {
        if (engine_ != nullptr) api68_shutdown(engine_);
        engine_ = nullptr;
    }
    // Reading takes the texts off the engine's queue, so each call returns just those added since
    // the last one, oldest first, one per line.
    std::string errors() {
        std::string all;
        while (const char* text = api68_error(engine_)) all += std::string(text) + "\n";
        return all;
    }
    std::vector<int16_t> render(int frames, int* status = nullptr) {
        // Two samples per frame, left then right. The buffer starts at zero, so a call that writes
        // nothing reads as silence; tests of failures therefore check the status too.
        std::vector<int16_t> out(2 * static_cast<size_t>(frames));
        int s = api68_process(engine_, out.data(), frames);
        if (status != nullptr) *status = s;
        return out;
    }
    api68_init_t init_{};
    api68_t* engine_ = nullptr;
};

TEST_F(engine_test, one_instance_at_a_time) {
    ASSERT_NE(open(), nullptr);
    api68_init_t second{};
    // The second record is complete in itself, so the refusal can only come from the instance that
    // is still open.
    second.alloc = test_heap::alloc;
    second.release = test_heap::release;
    EXPECT_EQ(api68_init(&second), nullptr);
    close();
    EXPECT_NE(open(), nullptr);
}

TEST_F(engine_test, creation_needs_the_allocation_routines) {
    // A zeroed record has null routines.
    api68_init_t none{};
    EXPECT_EQ(api68_init(&none), nullptr);
    EXPECT_EQ(api68_init(nullptr), nullptr);
    test_heap::fail_at = 0;
    EXPECT_EQ(open(), nullptr);
    test_heap::fail_at = -1;
    EXPECT_NE(open(), nullptr); // a failed creation leaves no instance behind
}

TEST_F(engine_test, sampling_rate_is_written_back) {
    struct row {
        // 0 selects 44100, rates within 8000 to 96000 are kept, and others move to the nearer
        // limit: 1 becomes 8000 and 1000000 becomes 96000.
        uint32_t asked, used;
    } rows[] = {{0, 44100},     {44100, 44100}, {48000, 48000},
                {22050, 22050}, {1, 8000},      {1000000, 96000}};
    for (const row& w : rows) {
        ASSERT_NE(open(w.asked), nullptr);
        EXPECT_EQ(init_.sampling_rate, w.used) << w.asked;
    }
}

TEST_F(engine_test, all_memory_comes_from_the_record_and_none_while_rendering) {
    std::vector<uint8_t> image = image_of({paula_track(FIXTURE(counter), 300)});
    ASSERT_NE(open_with(image), nullptr);
    // Counted after the load, which may allocate; from here on the number must stand still.
    int allocations = test_heap::allocations;
    EXPECT_GT(test_heap::live, 0);
    // 200 pieces of 441 frames are 2 seconds of sound, or 100 play calls.
    for (int i = 0; i < 200; ++i) render(441);
    EXPECT_EQ(test_heap::allocations, allocations);
    close();
    EXPECT_EQ(test_heap::live, 0);
}

TEST_F(engine_test, load_failures_keep_their_texts) {
    ASSERT_NE(open(), nullptr);
    std::vector<uint8_t> junk(100, 'x');
    EXPECT_NE(api68_load_mem(engine_, junk.data(), junk.size()), 0);
    // Two texts come from one failure: first the cause, then the operation that failed, with the
    // name of the memory stream it was reading.
    EXPECT_EQ(errors(), "Not SC68 file : Missing ID\nSC68file_load(" +
                            mem_stream_name(junk.data(), junk.data() + junk.size()) +
                            ") : Failed (read header)\n");
    EXPECT_EQ(api68_process(engine_, nullptr, 0), -1); // nothing to play
    // A good image still loads after a failed one; a second one does not.
    std::vector<uint8_t> image = image_of({paula_track(FIXTURE(counter), 300)});
    EXPECT_EQ(api68_load_mem(engine_, image.data(), image.size()), 0);
    EXPECT_NE(api68_load_mem(engine_, image.data(), image.size()), 0);
    EXPECT_EQ(errors(), "disk is already loaded\n");
}

TEST_F(engine_test, image_is_not_referenced_after_the_load) {
    std::vector<uint8_t> image = image_of({paula_track(FIXTURE(tone), tone_d0(428, 1, 64))});
    ASSERT_NE(open_with(image), nullptr);
    // The reference: five replay frames of the tone, rendered while the image is still intact.
    std::vector<int16_t> first = render(4410);
    std::vector<uint8_t> copy = image;
    ASSERT_NE(open(), nullptr);
    ASSERT_EQ(api68_load_mem(engine_, copy.data(), copy.size()), 0);
    // Overwriting the bytes before giving them up makes a late read change the sound even if the
    // memory stays mapped.
    std::fill(copy.begin(), copy.end(), 0xFF);
    copy.clear();
    copy.shrink_to_fit();
    EXPECT_EQ(render(4410), first);
}

TEST_F(engine_test, init_call_receives_its_registers) {
    struct row {
        const char* name;
        // A load address of 0 means that the image gives none, and the engine then uses $8000.
        uint32_t hardware, d0, load_address;
        // D1 is 0 when bit 1 of the hardware value, the MicroWire bit, is set and 1 otherwise: 6
        // is binary 110 and gives 0, 4 is 100 and gives 1.
        uint32_t d1;
    } rows[] = {
        {"Paula", 4, 0x12345678, 0, 1},         {"MicroWire bit set", 6, 7, 0, 0},
        {"YM only", 1, 0xFFFFFFFF, 0x20000, 1}, {"MicroWire only", 2, 0, 0x400, 0},
        {"high in RAM", 4, 1, 0x7FF00, 1},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.name);
        sc68_pack_track t = paula_track(FIXTURE(registers), w.d0);
        t.hardware = w.hardware;
        t.load_address = w.load_address;
        ASSERT_NE(open_with(image_of({t})), nullptr);
        int status = 0;
        // One frame more than two replay frames, 1765 in all, so that the third play call, due at
        // frame 1764, is just included.
        render(882 * 2 + 1, &status);
        EXPECT_EQ(status, api68_status_playing);
        uint32_t address = w.load_address != 0 ? w.load_address : 0x8000;
        EXPECT_EQ(ram32(engine_, 0x1000), w.d0);
        EXPECT_EQ(ram32(engine_, 0x1004), w.d1);
        EXPECT_EQ(ram32(engine_, 0x1008), fixture_registers_size);
        EXPECT_EQ(ram32(engine_, 0x100C), address);
        // Bit 13 of the 68000's status register is the supervisor bit; the other bits are left
        // open.
        EXPECT_EQ(ram16(engine_, 0x1010) & 0x2000, 0x2000) << "supervisor state";
        EXPECT_EQ(ram32(engine_, 0x1012), 512u * 1024 - 4) << "stack at the top of RAM";
        EXPECT_EQ(ram32(engine_, 0x1020), 3u) << "play calls at frames 0, 882 and 1764";
        EXPECT_EQ(ram32(engine_, 0x1026), 512u * 1024 - 4);
    }
}

TEST_F(engine_test, data_that_does_not_fit_cannot_start) {
    sc68_pack_track t = paula_track(FIXTURE(registers));
    // Leaves 4 bytes up to the end of RAM, fewer than the fixture needs. The load still succeeds,
    // because the fit is found out only when the track is started by the first render.
    t.load_address = 512 * 1024 - 4;
    ASSERT_NE(open_with(image_of({t})), nullptr);
    int status = 0;
    std::vector<int16_t> out = render(882, &status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(dsp_rms(dsp_side(out, 0)), 0.0);
    EXPECT_NE(errors().find("do not fit in memory"), std::string::npos);
}

TEST_F(engine_test, external_replay_cannot_start) {
    sc68_pack_track t = paula_track(FIXTURE(tone), tone_d0(428, 1, 64));
    // Naming a replay routine outside the image does not fail the load either; the error arrives
    // with the first render. The text counts from 0, so music #0 is track 1.
    t.replay = "some_replay";
    ASSERT_NE(open_with(image_of({t})), nullptr);
    int status = 0;
    render(882, &status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(errors(), "music #0 : external replay \"some_replay\" is not supported\n");
}

// Sound through the core: a 32-byte square at period 428 sounds at
// 3,546,895 / (428 * 32) Hz on the side its channel goes to, at its volume.
TEST_F(engine_test, tone_fixture_pitch_volume_and_side) {
    struct row {
        // The channels are a bit mask: 1 and 8 sound on the left, 2 and 4 on the right. Volumes
        // are out of 64 and add up on a side: mask 9 at 16 gives 2 * 16 / 64 = 0.5, and mask 6 at
        // 40 gives 1.25. Volume 99 counts as 64, so mask 3 gives 1.0 on both sides.
        uint16_t period;
        unsigned channels, volume;
        double left, right; // expected RMS relative to one full channel
    } rows[] = {
        {428, 1, 64, 1.0, 0.0},  {428, 2, 64, 0.0, 1.0}, {428, 4, 64, 0.0, 1.0},
        {428, 8, 64, 1.0, 0.0},  {214, 1, 32, 0.5, 0.0}, {856, 9, 16, 0.5, 0.0},
        {428, 6, 40, 0.0, 1.25}, {500, 3, 99, 1.0, 1.0},
    };
    // Set by the first row, which must therefore stay a single left channel at full volume; the
    // other rows are measured against it.
    double full = 0;
    for (const row& w : rows) {
        SCOPED_TRACE(testing::Message() << "period " << w.period << " channels " << w.channels);
        ASSERT_NE(open_with(image_of(
                      {paula_track(FIXTURE(tone), tone_d0(w.period, w.channels, w.volume))})),
                  nullptr);
        // The 4410 extra frames are the start offset given to dsp_side below, which keeps the
        // onset of the tone out of the measurement.
        std::vector<int16_t> out = render(65536 + 4410);
        std::vector<double> left = dsp_side(out, 0, 4410), right = dsp_side(out, 1, 4410);
        if (full == 0) full = dsp_rms(left);
        EXPECT_NEAR(dsp_rms(left), w.left * full, full * 0.01);
        EXPECT_NEAR(dsp_rms(right), w.right * full, full * 0.01);
        // For period 428 this is 3546895 / 13696, about 259 Hz; halving the period to 214 doubles
        // it to about 518 Hz.
        const double hz = 3546895.0 / (w.period * 32.0);
        EXPECT_NEAR(dsp_peak_hz(w.left > 0 ? left : right, rate), hz, hz * 0.001);
    }
}

TEST_F(engine_test, one_call_or_one_frame_at_a_time_give_the_same_samples) {
    std::vector<uint8_t> image = image_of({paula_track(FIXTURE(counter), 200)});
    ASSERT_NE(open_with(image), nullptr);
    std::vector<int16_t> whole;
    for (int i = 0; i < 6; ++i) {
        std::vector<int16_t> part = render(882);
        whole.insert(whole.end(), part.begin(), part.end());
    }
    ASSERT_NE(open_with(image), nullptr);
    std::vector<int16_t> single;
    for (int i = 0; i < 882 * 6; ++i) {
        std::vector<int16_t> one = render(1);
        single.insert(single.end(), one.begin(), one.end());
    }
    EXPECT_EQ(single, whole);
    // Guards the comparisons: two silent renders would be equal as well.
    EXPECT_GT(dsp_rms(dsp_side(whole, 0)), 1000.0);
    // And in odd pieces that straddle the replay frames.
    ASSERT_NE(open_with(image), nullptr);
    std::vector<int16_t> odd;
    // The sizes add up to 5292, the same six replay frames. After 1 and 880, the piece of 3 covers
    // frames 881 to 883 and so crosses the play call at 882.
    for (int n : {1, 880, 3, 1000, 2, 881, 883, 1, 1641}) {
        std::vector<int16_t> part = render(n);
        odd.insert(odd.end(), part.begin(), part.end());
    }
    EXPECT_EQ(odd, whole);
}

// Renders one frame at a time until the end-of-track bit; returns its frame.
int frame_of_end(api68_t* e, int limit, std::vector<int>* statuses = nullptr) {
    int16_t frame[2];
    for (int i = 0; i < limit; ++i) {
        int status = api68_process(e, frame, 1);
        if (statuses != nullptr) statuses->push_back(status);
        // The failure value -1 has all its bits set, the end bit among them, so it must be ruled
        // out first.
        if (status != -1 && (status & api68_status_end) != 0) return i;
    }
    // No end within the limit. A found position counts from 0 at this call, not from the start of
    // the track.
    return -1;
}

TEST_F(engine_test, end_of_track_bit_at_the_tracks_length) {
    struct row {
        const char* name;
        uint32_t frames, seconds, rate;
        int end_frame;
    } rows[] = {
        {"3 frames at 50 Hz", 3, 0, 0, 3 * 882},
        {"1 frame", 1, 0, 0, 882},
        {"1 second by TI", 0, 1, 0, 44100},
        {"FR over TI", 2, 100, 0, 2 * 882},
        {"7 frames at 60 Hz", 7, 0, 60, 5145}, // 7 * 44100 / 60, exactly
        // Rates that do not divide the output's: each call falls on the frame
        // at or after its exact time, never before it.
        {"7 frames at 71 Hz", 7, 0, 71, 4348},      // 4347.9 up
        {"1 frame at 71 Hz", 1, 0, 71, 622},        // 621.1 up
        {"100 frames at 59 Hz", 100, 0, 59, 74746}, // 74745.8 up
        // Faster than the output: one call a frame at most.
        {"1000 frames at 50,000 Hz", 1000, 0, 50000, 1000},
        {"neither TI nor FR", 0, 0, 0, 0},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.name);
        sc68_pack_track t = paula_track(FIXTURE(registers));
        t.frames = w.frames;
        t.seconds = w.seconds;
        t.rate = w.rate;
        ASSERT_NE(open_with(image_of({t})), nullptr);
        EXPECT_EQ(frame_of_end(engine_, 80000), w.end_frame);
        // Exactly the track's frames were played; then the engine stops.
        EXPECT_EQ(ram32(engine_, 0x1020),
                  w.frames != 0 ? w.frames : w.seconds * (w.rate ? w.rate : 50));
        int status = 0;
        std::vector<int16_t> after = render(2000, &status);
        EXPECT_EQ(status, 0);
    }
}

TEST_F(engine_test, end_bit_inside_a_longer_render) {
    sc68_pack_track t = paula_track(FIXTURE(registers));
    t.frames = 3;
    ASSERT_NE(open_with(image_of({t})), nullptr);
    int status = 0;
    // 2646 frames are exactly the track's three replay frames, so the end is not reached yet; the
    // single frame rendered next carries the bit.
    render(2646, &status);
    EXPECT_EQ(status, api68_status_playing);
    render(1, &status);
    EXPECT_EQ(status, api68_status_end); // and stopped: the only track ended
}

TEST_F(engine_test, next_track_follows_and_the_last_one_stops) {
    sc68_pack_track first = paula_track(FIXTURE(tone), tone_d0(428, 1, 64));
    first.frames = 2;
    sc68_pack_track second = paula_track(FIXTURE(tone), tone_d0(214, 2, 64));
    second.frames = 2;
    ASSERT_NE(open_with(image_of({first, second})), nullptr);
    int status = 0;
    // Exactly the first track, which uses the left side only; the right must stay at zero until
    // track 2 begins.
    std::vector<int16_t> a = render(1764, &status);
    EXPECT_EQ(status, api68_status_playing);
    EXPECT_EQ(dsp_rms(dsp_side(a, 1)), 0.0);
    std::vector<int16_t> b = render(1764, &status);
    EXPECT_EQ(status, api68_status_playing | api68_status_end); // track 2 plays on
    EXPECT_GT(dsp_rms(dsp_side(b, 1, 100)), 5000.0);
    render(1, &status);
    EXPECT_EQ(status, api68_status_end); // the last track ended: stopped
    api68_music_info_t info;
    // Track 0 asks about the current track, which is still 2 although the engine has stopped.
    ASSERT_EQ(api68_music_info(engine_, &info, 0), 0);
    EXPECT_EQ(info.track, 2);
    std::vector<int16_t> quiet = render(4410, &status);
    EXPECT_EQ(status, 0);
    // Skips the first 441 frames, 10 ms, in which the last sound may still fade.
    EXPECT_EQ(dsp_rms(dsp_side(quiet, 0, 441)), 0.0);
    EXPECT_EQ(dsp_rms(dsp_side(quiet, 1, 441)), 0.0);
}

// The player's pattern: at the end-of-track bit, go back to track 1 and
// render the same frame again; track 1 then starts in that frame.
TEST_F(engine_test, go_back_to_track_one_in_the_players_pattern) {
    sc68_pack_track t = paula_track(FIXTURE(counter), 300);
    t.frames = 4;
    std::vector<uint8_t> image = image_of({t});
    ASSERT_NE(open_with(image), nullptr);
    // The whole track, four replay frames, as a fresh engine plays it.
    std::vector<int16_t> fresh = render(3528);

    ASSERT_NE(open_with(image), nullptr);
    std::vector<int16_t> out;
    int ends = 0;
    for (int i = 0; i < 3528 * 2; ++i) {
        int16_t frame[2];
        int status = api68_process(engine_, frame, 1);
        if (status & api68_status_end) {
            ++ends;
            EXPECT_EQ(i, 3528);
            EXPECT_EQ(api68_first_track(engine_), 0);
            // Overwrites the frame just rendered, so position 3528 holds the first frame of the
            // restarted track and the output stays exactly two passes long.
            api68_process(engine_, frame, 1);
        }
        out.push_back(frame[0]);
        out.push_back(frame[1]);
    }
    EXPECT_EQ(ends, 1);
    // The second pass is the track from its start again (after the first
    // pass's last sounds have died away in the filter).
    for (size_t i = 2 * 64; i < fresh.size(); ++i)
        ASSERT_NEAR(out[fresh.size() + i], fresh[i], 1) << "frame " << i / 2;
    // The fixture's count of play calls began anew with the restart; without that it would be 8
    // after two passes.
    EXPECT_EQ(ram32(engine_, 0x1000), 4u);
}

TEST_F(engine_test, go_back_from_any_track_and_after_the_end) {
    sc68_pack_track first = paula_track(FIXTURE(registers));
    first.frames = 5;
    sc68_pack_track second = paula_track(FIXTURE(registers));
    second.frames = 5;
    ASSERT_NE(open_with(image_of({first, second})), nullptr);
    ASSERT_EQ(api68_play(engine_, 2), 0);
    render(882 * 3);
    api68_music_info_t info;
    api68_music_info(engine_, &info, 0);
    EXPECT_EQ(info.track, 2);
    EXPECT_EQ(api68_first_track(engine_), 0);
    // The track number is checked after one more frame, which is also the first of the restarted
    // track.
    render(1);
    api68_music_info(engine_, &info, 0);
    EXPECT_EQ(info.track, 1);
    // One frame of track 1 has been rendered already, so its end is met at 4409 instead of 4410.
    EXPECT_EQ(frame_of_end(engine_, 10000), 882 * 5 - 1);
    // Track 2 starts in the frame that has the bit.
    EXPECT_EQ(frame_of_end(engine_, 10000), 882 * 5 - 1);
    int status = 0;
    render(10, &status);
    EXPECT_EQ(status, 0);
    // Going back also revives an engine that stopped after its last track.
    api68_first_track(engine_);
    render(10, &status);
    EXPECT_EQ(status, api68_status_playing);
}

TEST_F(engine_test, stop_silences_and_play_starts_again) {
    // Mask 15 turns on all four channels, so stopping has to silence both sides.
    ASSERT_NE(open_with(image_of({paula_track(FIXTURE(tone), tone_d0(300, 15, 64))})), nullptr);
    int status = 0;
    render(4410, &status);
    EXPECT_EQ(status, api68_status_playing);
    EXPECT_EQ(api68_stop(engine_), 0);
    std::vector<int16_t> quiet = render(4410, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dsp_rms(dsp_side(quiet, 0, 100)), 0.0);
    EXPECT_EQ(dsp_rms(dsp_side(quiet, 1, 100)), 0.0);
    EXPECT_EQ(api68_play(engine_, 1), 0);
    std::vector<int16_t> again = render(4410, &status);
    EXPECT_EQ(status, api68_status_playing);
    EXPECT_GT(dsp_rms(dsp_side(again, 0, 100)), 5000.0);
}

TEST_F(engine_test, play_checks_the_track) {
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(api68_play(engine_, 1), -1);
    EXPECT_EQ(errors(), "api68_play() : no disk loaded\n");
    // The second track carries no data, yet play accepts it below; the refusals here concern the
    // number alone.
    ASSERT_NE(open_with(image_of({paula_track(FIXTURE(registers)), paula_track({})})), nullptr);
    EXPECT_EQ(api68_play(engine_, 0), -1);
    EXPECT_EQ(api68_play(engine_, 3), -1);
    EXPECT_EQ(errors(), "api68_play() : track #0 out of range (1 to 2)\n"
                        "api68_play() : track #3 out of range (1 to 2)\n");
    EXPECT_EQ(api68_play(engine_, 2), 0);
}

TEST_F(engine_test, load_selects_the_default_track) {
    sc68_pack_image layout;
    layout.default_given = true;
    // The image counts its default track from 0, so 1 is the second track, recognised by sounding
    // on the right only.
    layout.default_track = 1;
    layout.tracks = {paula_track(FIXTURE(tone), tone_d0(428, 1, 64)),
                     paula_track(FIXTURE(tone), tone_d0(428, 2, 64))};
    std::vector<uint8_t> image = sc68_pack_build(layout);
    ASSERT_NE(open_with(image), nullptr);
    std::vector<int16_t> out = render(4410);
    EXPECT_EQ(dsp_rms(dsp_side(out, 0)), 0.0);
    EXPECT_GT(dsp_rms(dsp_side(out, 1, 100)), 5000.0);
}

TEST_F(engine_test, calls_that_go_wrong_end_cleanly) {
    struct row {
        const char* name;
        // Picks the fixture's fault; values below $100 fail in the play call, $100 in init. The
        // two cycle limits are related: 7093790 / 50 = 141875.8, cut down to 141875.
        uint32_t d0;
        const char* text; // start of the one text about it, or null
    } rows[] = {
        {"returns", 0, nullptr},
        {"loops for ever", 1, "music #0 : play cut off after 141875 cycles"},
        // The addresses are the fixture's: its labels illegal, odd, divide and trap
        // at $8046, $8048, $804E and $8054; the frames hold the 68000's PCs.
        {"illegal instruction", 2, "music #0 : play ended by illegal instruction at $008046\n"},
        {"address error", 3, "music #0 : play ended by address error at $00804c\n"},
        {"divide by zero", 4, "music #0 : play ended by division by zero at $008052\n"},
        {"TRAP", 5, "music #0 : play ended by TRAP #3 at $008056\n"},
        {"frame outside RAM", 8, "music #0 : play ended by address error at $000000\n"},
        {"double bus fault", 6, "music #0 : play halted the 68000"},
        {"STOP", 7, nullptr},
        {"init loops for ever", 0x100, "music #0 : init cut off after 7093790 cycles"},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.name);
        ASSERT_NE(open_with(image_of({paula_track(FIXTURE(faults), w.d0)})), nullptr);
        int status = 0;
        render(882 * 5, &status);
        EXPECT_EQ(status, api68_status_playing);
        // The fixture counts its calls, so 5 shows that a call cut off or ended by a fault, even
        // init, does not keep later ones from running.
        EXPECT_EQ(ram32(engine_, 0x1000), 5u) << "every replay frame was called";
        std::string texts = errors();
        if (w.text == nullptr) {
            EXPECT_EQ(texts, "");
        } else {
            // Searching backwards from position 0 can match only there, so this tests how the text
            // begins and leaves its tail open.
            EXPECT_EQ(texts.rfind(w.text, 0), 0u) << texts;
            // Five calls went wrong in the same way, but the fault is reported only once.
            EXPECT_EQ(std::count(texts.begin(), texts.end(), '\n'), 1) << texts;
        }
    }
}

TEST_F(engine_test, cycle_budgets_from_the_record) {
    struct row {
        uint32_t d0;
        const char* text;
    } rows[] = {{0x100, "music #0 : init cut off after 5000 cycles"},
                {1, "music #0 : play cut off after 700 cycles"}};
    for (const row& w : rows) {
        // open would build a record without budgets, so the test fills in its own and must first
        // close the engine of the previous row.
        close();
        std::vector<uint8_t> image = image_of({paula_track(FIXTURE(faults), w.d0)});
        init_ = api68_init_t{};
        init_.alloc = test_heap::alloc;
        init_.release = test_heap::release;
        init_.init_cycles = 5000;
        init_.play_cycles = 700;
        engine_ = api68_init(&init_);
        ASSERT_NE(engine_, nullptr);
        ASSERT_EQ(api68_load_mem(engine_, image.data(), image.size()), 0);
        render(882 * 2);
        std::string texts = errors();
        EXPECT_EQ(texts.rfind(w.text, 0), 0u) << texts;
        // Both play calls started, whichever of the two budgets ran out.
        EXPECT_EQ(ram32(engine_, 0x1000), 2u);
    }
}

// Track starts are paid for out of the output: each costs its init call's
// cycles and a millisecond's worth for the reset, and a second of output
// earns a second of 68000 time. So an image of thousands of tracks that end at
// once (each start a full init budget, or a reset) cannot make one render take
// them all; the tracks still all play, spread over the output.
TEST_F(engine_test, track_starts_are_bounded_by_the_output_rendered) {
    const struct {
        const char* name;
        uint32_t d0;          // 0x100: the init call loops until its budget is spent
        uint32_t init_cycles; // 0: one second of 68000 time
        int tracks;
        double seconds;       // rendered first ...
        int most_started;     // ... by when at most this many tracks have started
        double all_played_by; // and by then all of them, stopped after the last; 0: not tried
    } rows[] = {
        // At most: what the credit of one full start at the outset pays for,
        // what the seconds earn, and one start of slack each way.
        {"init runs away", 0x100, 0, 1000, 2.0, 1 + 2 + 2, 0},
        {"init runs away, small budget", 0x100, 70938, 300, 1.0, 1 + 91 + 2, 5.0},
        {"init returns at once", 0, 0, 5000, 0.5, 1000 + 500 + 2, 6.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        close();
        std::vector<sc68_pack_track> tracks;
        for (int i = 0; i < row.tracks; ++i) {
            sc68_pack_track t;
            t.hardware = 4;
            t.d0_given = true;
            t.d0 = row.d0;
            if (i == 0) t.data = FIXTURE(faults); // the others take the data before them
            tracks.push_back(t);                  // no length: each ends at once
        }
        const std::vector<uint8_t> image = image_of(tracks);
        init_ = api68_init_t{};
        init_.alloc = test_heap::alloc;
        init_.release = test_heap::release;
        init_.init_cycles = row.init_cycles;
        engine_ = api68_init(&init_);
        ASSERT_NE(engine_, nullptr);
        ASSERT_EQ(api68_load_mem(engine_, image.data(), image.size()), 0);
        api68_music_info_t info;
        int status = 0;
        const int blocks = int(row.seconds * 10);
        for (int b = 0; b < blocks; ++b) render(4410, &status);
        ASSERT_EQ(api68_music_info(engine_, &info, 0), 0);
        EXPECT_LE(info.track, row.most_started);
        EXPECT_NE(status & api68_status_playing, 0);
        if (row.all_played_by == 0) continue;
        for (int b = blocks; b < int(row.all_played_by * 10); ++b) render(4410, &status);
        ASSERT_EQ(api68_music_info(engine_, &info, 0), 0);
        EXPECT_EQ(info.track, row.tracks);
        EXPECT_EQ(status & api68_status_playing, 0);
        errors();
    }
}

// The search for where the music repeats: a replay call that changes nothing
// repeats at once; one that counts never does; a track that cannot start or
// does not exist is refused. The engine is stopped after it, and a track then
// plays from its start as from a fresh load.
TEST_F(engine_test, find_loop_tells_where_the_music_repeats) {
    sc68_pack_track counting = paula_track(FIXTURE(counter), 300);
    sc68_pack_track external = paula_track(FIXTURE(tone));
    external.replay = "elsewhere";
    const std::vector<uint8_t> image =
        image_of({paula_track(FIXTURE(tone), tone_d0(428, 1, 64)), counting, external});
    const struct {
        int track;
        uint32_t most;
        int result;
        uint32_t pass; // when found
    } rows[] = {
        {1, 1000, api68_loop_found, 1},
        {2, 1000, api68_loop_not_found, 0},
        {3, 1000, -1, 0},
        {0, 1000, -1, 0},
        {4, 1000, -1, 0},
    };
    ASSERT_NE(open_with(image), nullptr);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.track);
        api68_loop_t search{};
        search.most_frames = row.most;
        search.work_budget = UINT64_MAX;
        EXPECT_EQ(api68_find_loop(engine_, row.track, &search), row.result);
        EXPECT_EQ(search.pass_frames, row.pass);
        EXPECT_EQ(search.frames, row.result == api68_loop_not_found ? row.most
                                 : row.result == api68_loop_found   ? row.pass
                                                                    : 0u);
        int status = -2;
        render(441, &status);
        EXPECT_EQ(status, 0) << "still playing";
    }
    errors();
    api68_play(engine_, 2);
    const std::vector<int16_t> after = render(4410);
    close();
    ASSERT_NE(open_with(image), nullptr);
    api68_play(engine_, 2);
    EXPECT_EQ(render(4410), after);
}

// A track of our own making: an init that returns (or `init` itself), and a
// replay call of the given instruction words and an RTS.
sc68_pack_track made_track(std::vector<uint16_t> play, uint32_t replay_rate = 50,
                           std::vector<uint16_t> init = {0x4E75}) {
    init.resize(4, 0x4E71); // nops up to the replay entry at 8
    std::vector<uint8_t> code;
    for (const std::vector<uint16_t>* words : {&init, &play})
        for (uint16_t w : *words) code.insert(code.end(), {uint8_t(w >> 8), uint8_t(w)});
    code.insert(code.end(), {0x4E, 0x75});
    sc68_pack_track t;
    t.hardware = 4;
    t.seconds = 0xFFFFFFFFu;
    t.rate = replay_rate;
    t.data = code;
    return t;
}

std::vector<uint16_t> at(uint16_t opcode, uint32_t address) {
    return {opcode, uint16_t(address >> 16), uint16_t(address)};
}
constexpr uint16_t add_byte = 0x5239, add_long = 0x52B9; // addq.b/.l #1,address
// eori.b #1,$2000: a page that changes every frame and repeats every second.
const std::vector<uint16_t> toggle = {0x0A39, 0x0001, 0x0000, 0x2000};

std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The running hash only finds candidates; each is compared with the kept
// state in full, so a hash that agrees where the state does not never gives a
// wrong answer. Here the hash is cut to a few bits, or to none (every frame a
// candidate): the answers stay those of the whole hash, which agrees only
// where the music repeats. A count that repeats after 256 frames while
// another page flips every frame shows each page's writes being seen,
// wherever the count is: a page whose writes went unseen would make the
// flipping page's period of 2 a candidate.
TEST_F(engine_test, find_loop_confirms_each_candidate_in_full) {
    const struct {
        const char* name;
        sc68_pack_track track;
        int result;
        uint32_t pass;
    } rows[] = {
        {"nothing changes", made_track({0x4E71}), api68_loop_found, 1},
        {"a flip", made_track(toggle), api68_loop_found, 2},
        {"a count low in RAM", made_track(at(add_byte, 0x400) + toggle), api68_loop_found, 256},
        {"a count at a page's last byte", made_track(at(add_byte, 0x10FF) + toggle),
         api68_loop_found, 256},
        {"a count just below the stack's page", made_track(at(add_byte, 0x7FEFF) + toggle),
         api68_loop_found, 256},
        {"a count in the stack's page", made_track(at(add_byte, 0x7FFF0) + toggle),
         api68_loop_found, 256},
        {"a count by the init and replay",
         made_track(at(add_byte, 0x5000), 50, at(add_byte, 0x5001) + std::vector<uint16_t>{0x4E75}),
         api68_loop_found, 256},
        {"a count that never repeats", made_track(at(add_long, 0x7FEFC) + toggle),
         api68_loop_not_found, 0},
    };
    ASSERT_NE(open(8000), nullptr);
    close();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<uint8_t> image = image_of({row.track});
        for (uint64_t mask : {~uint64_t{0}, uint64_t{3}, uint64_t{0}}) {
            SCOPED_TRACE(mask);
            ASSERT_NE(open_with(image), nullptr);
            api68_loop_t search{};
            search.most_frames = 700;
            search.work_budget = UINT64_MAX;
            EXPECT_EQ(api68_find_loop_hashed(engine_, 1, &search, mask), row.result);
            EXPECT_EQ(search.pass_frames, row.pass);
            if (mask == ~uint64_t{0}) {
                EXPECT_EQ(search.compared, row.result == api68_loop_found ? 1u : 0u);
            }
            if (mask == 0) {
                EXPECT_EQ(search.compared, search.frames) << "each frame compared";
            }
            EXPECT_EQ(errors(), "");
        }
    }
}

// The search keeps to its budget of work however the track is made, and
// counts the work it does the same each time: a state that never repeats, at
// 50 replay calls a second and at rates of 8,000 to 3,579,139 (the engine
// calls at most once an output frame), counting near the end of RAM or at its
// start, a replay call that runs away every time, an init that does. It stops
// within one replay call (or one start) of the budget, having done something.
// A repeat at the highest rates is still found, and a budget of 0 starts
// nothing.
TEST_F(engine_test, find_loop_keeps_to_its_budget_of_work) {
    constexpr uint64_t budget = 3'000'000;
    const std::vector<uint16_t> runs_away = {0x60FE}; // bra.s *
    const struct {
        const char* name;
        sc68_pack_track track;
        uint64_t budget;
        int result;
        uint64_t most_over; // what one replay call or start may add
    } rows[] = {
        {"never repeats, 50 Hz", made_track(at(add_long, 0x1000)), budget, api68_loop_out_of_work,
         50'000},
        {"never repeats near the end, 8,000 Hz", made_track(at(add_long, 0x7FFF0), 8000), budget,
         api68_loop_out_of_work, 50'000},
        {"never repeats, 1,000,000 Hz", made_track(at(add_long, 0x7FFF0), 1000000), budget,
         api68_loop_out_of_work, 50'000},
        {"never repeats, 3,579,139 Hz", made_track(at(add_long, 0x1000), 3579139), budget,
         api68_loop_out_of_work, 50'000},
        {"repeats, 1,000,000 Hz", made_track(at(add_byte, 0x7FFF0), 1000000), budget,
         api68_loop_found, 0},
        {"a replay call that counts and runs away", made_track(at(add_long, 0x1000) + runs_away),
         budget, api68_loop_out_of_work, machine_cpu_hz / 50 + 50'000},
        {"an init that runs away", made_track({0x4E71}, 50, runs_away), 1, api68_loop_out_of_work,
         machine_cpu_hz + 200'000},
        {"no budget", made_track(at(add_long, 0x1000)), 0, api68_loop_out_of_work, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(open(8000), nullptr); // as --info does
        const std::vector<uint8_t> image = image_of({row.track});
        ASSERT_EQ(api68_load_mem(engine_, image.data(), image.size()), 0);
        api68_loop_t first{};
        for (int round = 0; round < 2; ++round) {
            api68_loop_t search{};
            search.most_frames = 1000000000;
            search.work_budget = row.budget;
            EXPECT_EQ(api68_find_loop(engine_, 1, &search), row.result);
            EXPECT_LE(search.work, row.budget + row.most_over);
            if (row.result == api68_loop_out_of_work) {
                EXPECT_GE(search.work, row.budget);
            }
            if (row.result == api68_loop_found) {
                EXPECT_EQ(search.pass_frames, 256u);
            }
            if (row.budget == 0) {
                EXPECT_EQ(search.work, 0u);
            }
            if (row.budget > 1) {
                EXPECT_GT(search.frames, 0u);
            }
            if (round == 0) first = search;
            EXPECT_EQ(search.work, first.work) << "the same search, the same work";
            EXPECT_EQ(search.frames, first.frames);
        }
        errors();
    }
}

TEST_F(engine_test, audio_interrupts_reach_the_music) {
    // With a handler of its own, the music sees the interrupts; without one,
    // the machine's default handler acknowledges them and the calls go on.
    ASSERT_NE(open_with(image_of({paula_track(FIXTURE(interrupt), 0)})), nullptr);
    render(882 * 10);
    EXPECT_EQ(ram32(engine_, 0x1000), 10u);
    // At least one interrupt per play call on average; the exact number is left open.
    EXPECT_GE(ram32(engine_, 0x1004), 10u);
    EXPECT_EQ(errors(), "");
    // With D0 1 the fixture installs no handler, so its interrupt count stays 0 while the play
    // calls still number 10.
    ASSERT_NE(open_with(image_of({paula_track(FIXTURE(interrupt), 1)})), nullptr);
    render(882 * 10);
    EXPECT_EQ(ram32(engine_, 0x1000), 10u);
    EXPECT_EQ(ram32(engine_, 0x1004), 0u);
    EXPECT_EQ(errors(), "");
}

TEST_F(engine_test, beam_counter_empty_space_and_byte_writes) {
    ASSERT_NE(open_with(image_of({paula_track(FIXTURE(hardware))})), nullptr);
    // One frame is enough: init and the first play call both run in it.
    render(1);
    EXPECT_EQ(errors(), "") << "the wait for the next line returned";
    uint16_t first = ram16(engine_, 0x1000), second = ram16(engine_, 0x1002);
    EXPECT_NE(first, second);
    // The low byte of a beam reading is the position within the line, the high byte belongs to the
    // line number.
    EXPECT_LT(first & 0xFF, 227) << "colour clocks in a line";
    EXPECT_EQ(ram16(engine_, 0x1004), 0xFFFF);
    // The 68000 puts a written byte on both halves of its data bus, so the volume register
    // receives $21 twice, while the gain takes it once.
    EXPECT_EQ(api68_machine(engine_)->paula.channel[0].volume, 0x2121);
    EXPECT_EQ(api68_machine(engine_)->paula.channel[0].gain, 0x21);
}

// The machine's own edges: a load takes what fits in RAM to its last byte and
// nothing past it; the beam counter runs 313 lines of 227 colour clocks (two
// CPU cycles each), and VPOSR holds the ninth bit of the line.
TEST(machine, loads_fit_ram_to_the_byte_and_the_beam_counts_pal_lines) {
    auto m = std::make_unique<machine>();
    machine_init(m.get(), 44100);
    machine_reset(m.get(), true);
    const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_TRUE(machine_load(m.get(), machine_ram_size - 8, data, 8));
    EXPECT_EQ(m->ram[machine_ram_size - 1], 8);
    EXPECT_FALSE(machine_load(m.get(), machine_ram_size - 7, data, 8));
    EXPECT_FALSE(machine_load(m.get(), machine_ram_size - 6, data, 8));
    EXPECT_TRUE(machine_load(m.get(), machine_ram_size, data, 0));
    EXPECT_FALSE(machine_load(m.get(), machine_ram_size + 2, data, 0));

    const struct {
        int64_t line, clock;
        uint16_t vposr, vhposr;
    } beams[] = {
        {0, 5, 0, 0x0005},     {255, 226, 0, 0xFFE2}, {256, 0, 1, 0x0000},
        {312, 226, 1, 0x38E2}, {313, 0, 0, 0x0000},   {313 + 256, 3, 1, 0x0003},
    };
    for (const auto& b : beams) {
        m->cpu.cycles = 2 * (b.line * 227 + b.clock);
        const m68k_bus& bus = m->cpu.bus;
        EXPECT_EQ(bus.read16(bus.context, machine_custom_base + 4), b.vposr) << "line " << b.line;
        EXPECT_EQ(bus.read16(bus.context, machine_custom_base + 6), b.vhposr) << "line " << b.line;
    }
}

TEST_F(engine_test, track_without_paula_runs_but_is_silent) {
    sc68_pack_track t = paula_track(FIXTURE(tone), tone_d0(428, 15, 64));
    // Without the Paula bit the same code still runs and the status stays playing, but its
    // channels are not heard.
    t.hardware = 1;
    ASSERT_NE(open_with(image_of({t})), nullptr);
    int status = 0;
    std::vector<int16_t> out = render(8820, &status);
    EXPECT_EQ(status, api68_status_playing);
    EXPECT_EQ(dsp_rms(dsp_side(out, 0)), 0.0);
    EXPECT_EQ(dsp_rms(dsp_side(out, 1)), 0.0);
}

// The texts come whole, however long (the format sets no limit: a text ends
// at its zero or at its chunk's end), an empty external replay's name too.
TEST_F(engine_test, music_info_gives_texts_whole) {
    const std::string long_title(70000, 'T'), author(300, 'a'), composer(256, 'c'),
        replay(1000, 'r'), image_title(255, 'i');
    sc68_pack_image layout;
    layout.title = image_title;
    sc68_pack_track first = paula_track(FIXTURE(tone));
    first.title = long_title;
    first.author = author;
    first.composer = composer;
    first.replay = replay;
    layout.tracks = {first};
    std::vector<uint8_t> image = sc68_pack_build(layout);
    // A second track whose title has no zero: it ends at its chunk's end.
    const std::string unended(400, 'u');
    sc68_pack_chunk(&image, "MU", nullptr, 0);
    sc68_pack_chunk(&image, "MN", unended.data(), unended.size());
    sc68_pack_chunk(&image, "RE", "", 1);
    sc68_pack_finish(&image); // the base chunk takes the new track in
    ASSERT_NE(open_with(image), nullptr);
    const auto text = [](api68_text t) { return std::string(t.chars, t.length); };
    api68_music_info_t info;
    ASSERT_EQ(api68_music_info(engine_, &info, 1), 0);
    EXPECT_EQ(text(info.image_title), image_title);
    EXPECT_EQ(text(info.title), long_title);
    EXPECT_EQ(text(info.author), author);
    EXPECT_EQ(text(info.composer), composer);
    EXPECT_TRUE(info.has_replay);
    EXPECT_EQ(text(info.replay), replay);
    ASSERT_EQ(api68_music_info(engine_, &info, 2), 0);
    EXPECT_EQ(text(info.title), unended);
    EXPECT_EQ(text(info.author), author); // inherited, whole
    EXPECT_TRUE(info.has_replay);
    EXPECT_EQ(text(info.replay), "");
}

TEST_F(engine_test, music_info) {
    sc68_pack_image layout;
    layout.title = "Image";
    sc68_pack_track t = paula_track(FIXTURE(registers), 9);
    t.title = "Song";
    t.author = "Someone";
    t.frames = 0;
    t.seconds = 0xFFFFFFFFu;
    t.load_address = 0x28EB8;
    layout.tracks = {t};
    ASSERT_NE(open_with(sc68_pack_build(layout)), nullptr);
    api68_music_info_t info;
    ASSERT_EQ(api68_music_info(engine_, &info, 1), 0);
    EXPECT_EQ(info.tracks, 1);
    const auto text = [](api68_text whole) { return std::string(whole.chars, whole.length); };
    EXPECT_EQ(text(info.image_title), "Image");
    EXPECT_EQ(text(info.title), "Song");
    EXPECT_EQ(text(info.author), "Someone");
    EXPECT_EQ(text(info.composer), "Someone");
    EXPECT_FALSE(info.has_replay);
    EXPECT_EQ(info.rate, 50u);
    EXPECT_EQ(info.hardware, 4u);
    EXPECT_EQ(info.frames, 214748314u);
    EXPECT_EQ(info.ms, 4294966296u);
    EXPECT_EQ(info.load_address, 0x28EB8u);
    EXPECT_EQ(api68_music_info(engine_, &info, 2), -1);
}

} // namespace
