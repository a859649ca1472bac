// The shared render in blocks: the engine stops a block at the frame where a
// track ends, and the render does there what one-frame calls did (go back to
// track 1 and render that frame again, or let the engine go on), sample for
// sample and status for status, wherever the blocks' edges fall.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/api68.h"
#include "fixtures.h"
#include "music/music_render.h"
#include "sc68_pack.h"

namespace {

// The render as it was, one engine call per frame: what the blocks must equal.
int render_frame_by_frame(api68_t* e, int16_t* out, int frames, music_track_end at_end) {
    int statuses = 0;
    for (int i = 0; i < frames; ++i) {
        int16_t* frame = out + 2 * i;
        const int status = api68_process(e, frame, 1);
        statuses |= status;
        if (at_end == music_back_to_track_1 && (status & api68_status_end)) {
            api68_first_track(e);
            api68_process(e, frame, 1);
        }
    }
    return statuses;
}

sc68_pack_track track_of(std::vector<uint8_t> code, uint32_t frames, uint32_t d0 = 0) {
    sc68_pack_track t;
    t.hardware = 4;
    t.frames = frames; // 0: the track ends at once
    t.d0_given = true;
    t.d0 = d0;
    t.data = std::move(code);
    return t;
}

// Init at 0 that never returns (each start spends a second of 68000 time, so
// the starts wait for their credit), the replay call at 8 returns.
std::vector<uint8_t> init_runs_away() {
    return {0x60, 0xFE, 0x4E, 0x71, 0x4E, 0x71, 0x4E, 0x71, 0x4E, 0x75};
}

struct engine_run {
    api68_t* e = nullptr;
    explicit engine_run(const std::vector<uint8_t>& image) {
        api68_init_t init{};
        init.alloc = malloc;
        init.release = free;
        e = api68_init(&init);
        if (e != nullptr) api68_load_mem(e, image.data(), image.size());
    }
    ~engine_run() { api68_shutdown(e); }
    std::string errors() {
        std::string all;
        while (const char* text = api68_error(e)) all += std::string(text) + "\n";
        return all;
    }
};

struct image_case {
    const char* name;
    std::vector<sc68_pack_track> tracks;
    int frames; // output frames to render
};

std::vector<image_case> image_cases() {
    sc68_pack_track sixty = track_of(FIXTURE(counter), 7, 300);
    sixty.rate = 60;
    sc68_pack_track external = track_of(FIXTURE(tone), 2, tone_d0(428, 1, 64));
    external.replay = "some_replay";
    sc68_pack_track too_big = track_of(FIXTURE(tone), 2, tone_d0(428, 1, 64));
    too_big.load_address = 0x7FFF0;
    // Each waits a second for its start and ends as it starts; the last one
    // leaves the engine stopped.
    const std::vector<sc68_pack_track> at_once(3, track_of(init_runs_away(), 0));
    const std::vector<sc68_pack_track> waits_then_fails = {
        track_of(init_runs_away(), 0), track_of(init_runs_away(), 0), external,
        track_of(FIXTURE(tone), 3, tone_d0(428, 1, 64))};
    return {
        {"tracks that end and follow, the last at 60 Hz",
         {track_of(FIXTURE(tone), 3, tone_d0(428, 1, 64)),
          track_of(FIXTURE(tone), 2, tone_d0(214, 6, 40)), sixty},
         3 * 44100},
        {"tracks that end at once and wait for their starts", at_once, 4 * 44100 + 17},
        {"a start that waits for its credit and cannot start", waits_then_fails, 3 * 44100},
        {"a next track that cannot start",
         {track_of(FIXTURE(tone), 3, tone_d0(428, 9, 64)), external, too_big},
         2 * 44100},
        {"a first track that cannot start", {external, track_of(FIXTURE(tone), 2)}, 44100},
    };
}

// What a whole render gave: samples, each block's status, the engine's texts
// and the track it ended on.
struct render_result {
    std::vector<int16_t> samples;
    std::vector<int> statuses;
    std::string errors;
    int track = 0;
};

// One engine at a time may exist: each render has its own, in turn.
render_result render_all(const std::vector<uint8_t>& image, int frames, int block,
                         music_track_end at_end, bool frame_by_frame) {
    render_result r;
    engine_run run(image);
    if (run.e == nullptr) return r;
    r.samples.resize(2 * size_t(frames));
    for (int done = 0; done < frames; done += block) {
        const int n = frames - done < block ? frames - done : block;
        int16_t* out = &r.samples[2 * size_t(done)];
        r.statuses.push_back(frame_by_frame ? render_frame_by_frame(run.e, out, n, at_end)
                                            : music_render(run.e, out, n, at_end));
    }
    r.errors = run.errors();
    api68_music_info_t info;
    if (api68_music_info(run.e, &info, 0) == 0) r.track = info.track;
    return r;
}

TEST(music_render, blocks_give_the_samples_and_statuses_of_one_frame_calls) {
    for (const image_case& c : image_cases()) {
        sc68_pack_image layout;
        layout.tracks = c.tracks;
        const std::vector<uint8_t> image = sc68_pack_build(layout);
        for (music_track_end at_end : {music_back_to_track_1, music_engine_goes_on}) {
            for (int block : {1, 3, 881, 882, 4410, 11025}) {
                SCOPED_TRACE(testing::Message()
                             << c.name << ", "
                             << (at_end == music_back_to_track_1 ? "back to 1" : "goes on")
                             << ", blocks of " << block);
                const render_result want = render_all(image, c.frames, block, at_end, true);
                const render_result got = render_all(image, c.frames, block, at_end, false);
                ASSERT_FALSE(want.statuses.empty());
                ASSERT_EQ(got.statuses, want.statuses);
                ASSERT_EQ(got.samples, want.samples);
                EXPECT_EQ(got.errors, want.errors);
                EXPECT_EQ(got.track, want.track);
            }
        }
    }
}

// Each block ends at the first frame whose one-frame call said the end or a
// failure, or at the block's own end, and says its frames' statuses together.
TEST(music_render, a_block_ends_where_a_one_frame_call_says_the_end_or_fails) {
    for (const image_case& c : image_cases()) {
        SCOPED_TRACE(c.name);
        sc68_pack_image layout;
        layout.tracks = c.tracks;
        const std::vector<uint8_t> image = sc68_pack_build(layout);
        std::vector<int> per_frame;
        {
            engine_run run(image);
            ASSERT_NE(run.e, nullptr);
            int16_t frame[2];
            for (int i = 0; i < c.frames; ++i) per_frame.push_back(api68_process(run.e, frame, 1));
        }
        engine_run run(image);
        ASSERT_NE(run.e, nullptr);
        std::vector<int16_t> out(2 * size_t(c.frames));
        int blocks = 0;
        for (int done = 0; done < c.frames; ++blocks) {
            int stop = done, together = 0;
            for (;; ++stop) {
                together |= per_frame[size_t(stop)];
                if (stop + 1 == c.frames || (per_frame[size_t(stop)] & api68_status_end)) break;
            }
            int written = 0;
            const int status =
                api68_process_to_end(run.e, &out[2 * size_t(done)], c.frames - done, &written);
            ASSERT_EQ(written, stop + 1 - done) << "from frame " << done;
            ASSERT_EQ(status, together) << "from frame " << done;
            done += written;
        }
        EXPECT_GT(blocks, 1);
    }
}

TEST(music_render, the_engine_stops_a_block_at_the_frame_a_track_ends) {
    sc68_pack_image layout;
    layout.tracks = {track_of(FIXTURE(tone), 3, tone_d0(428, 1, 64)),
                     track_of(FIXTURE(tone), 2, tone_d0(214, 2, 64))};
    engine_run run(sc68_pack_build(layout));
    ASSERT_NE(run.e, nullptr);
    std::vector<int16_t> out(2 * 10000);
    int written = -5;
    // Track 1 ends in frame 2646 (three 50 Hz frames of 882), which is written.
    EXPECT_EQ(api68_process_to_end(run.e, out.data(), 10000, &written),
              api68_status_playing | api68_status_end);
    EXPECT_EQ(written, 2647);
    // Track 2 plays on in that frame already; short of its end, a block is whole.
    EXPECT_EQ(api68_process_to_end(run.e, out.data(), 1000, &written), api68_status_playing);
    EXPECT_EQ(written, 1000);
    // It ends 1764 frames after it began; the last track: stopped after the frame.
    EXPECT_EQ(api68_process_to_end(run.e, out.data(), 10000, &written),
              api68_status_playing | api68_status_end);
    EXPECT_EQ(written, 1764 - 1 - 1000 + 1);
    EXPECT_EQ(api68_process_to_end(run.e, out.data(), 500, &written), 0);
    EXPECT_EQ(written, 500);
    // A block of none renders nothing and says the state.
    EXPECT_EQ(api68_process_to_end(run.e, out.data(), 0, &written), 0);
    EXPECT_EQ(written, 0);
}

TEST(music_render, the_block_call_refuses_what_one_frame_calls_refuse) {
    api68_init_t init{};
    init.alloc = malloc;
    init.release = free;
    api68_t* e = api68_init(&init);
    ASSERT_NE(e, nullptr);
    std::vector<int16_t> out(2 * 64, 7);
    int written = -5;
    // Nothing loaded: silence, every frame written, and a failure.
    EXPECT_EQ(api68_process_to_end(e, out.data(), 64, &written), -1);
    EXPECT_EQ(written, 64);
    EXPECT_EQ(out, std::vector<int16_t>(2 * 64, 0));
    EXPECT_EQ(api68_process_to_end(e, out.data(), -1, &written), -1);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(api68_process_to_end(e, nullptr, 4, &written), -1);
    EXPECT_EQ(api68_process_to_end(e, out.data(), 4, nullptr), -1);
    EXPECT_EQ(api68_process_to_end(nullptr, out.data(), 4, &written), -1);
    EXPECT_EQ(written, 0);
    // And the render over no engine leaves the buffer as it was.
    std::vector<int16_t> kept(2 * 8, 9);
    EXPECT_EQ(music_render(nullptr, kept.data(), 8, music_back_to_track_1), -1);
    EXPECT_EQ(kept, std::vector<int16_t>(2 * 8, 9));
    api68_shutdown(e);
}

} // namespace
