// Render speed of the engine with all four channels busy: as a multiple of
// real time in the player's quarter-second calls, and the worst one-frame
// call of a refill (11,025 calls of one frame, which must fit in 0.25 s); the
// shared render in blocks against one engine call per frame, per output
// second, in one run; and the work per output second of the images that cost
// the most.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "engine/api68.h"
#include "music/music_render.h"
#include "music/tunes.h"
#include "sc68_pack.h"

extern const uint8_t bench_busy[];
extern const size_t bench_busy_size;
extern const uint8_t bench_squares[];
extern const size_t bench_squares_size;

namespace {

constexpr int refill_frames = 11025;

api68_t* open_busy() {
    static std::vector<uint8_t> image = [] {
        sc68_pack_image layout;
        sc68_pack_track t;
        t.hardware = 4;
        t.seconds = 0xFFFFFFFFu;
        t.data.assign(bench_busy, bench_busy + bench_busy_size);
        layout.tracks.push_back(t);
        return sc68_pack_build(layout);
    }();
    api68_init_t init{};
    init.alloc = malloc;
    init.release = free;
    api68_t* e = api68_init(&init);
    if (e == nullptr || api68_load_mem(e, image.data(), image.size()) != 0) return nullptr;
    api68_play(e, 1);
    return e;
}

void BM_RenderQuarterSeconds(benchmark::State& state) {
    api68_t* e = open_busy();
    if (e == nullptr) {
        state.SkipWithError("cannot load the fixture");
        return;
    }
    std::vector<int16_t> buffer(2 * refill_frames);
    int64_t frames = 0;
    for (auto _ : state) {
        int status = api68_process(e, buffer.data(), refill_frames);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(buffer.data());
        frames += refill_frames;
    }
    // Seconds of music per second of work: the multiple of real time.
    state.counters["x_real_time"] =
        benchmark::Counter(static_cast<double>(frames) / 44100.0, benchmark::Counter::kIsRate);
    api68_shutdown(e);
}
BENCHMARK(BM_RenderQuarterSeconds)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_RefillOneFrameAtATime(benchmark::State& state) {
    api68_t* e = open_busy();
    if (e == nullptr) {
        state.SkipWithError("cannot load the fixture");
        return;
    }
    int16_t frame[2];
    api68_process(e, frame, 1); // the track's start (its init call) is not a refill
    double worst_us = 0, total_ms = 0;
    int refills = 0;
    for (auto _ : state) {
        auto refill_start = std::chrono::steady_clock::now();
        for (int i = 0; i < refill_frames; ++i) {
            auto start = std::chrono::steady_clock::now();
            int status = api68_process(e, frame, 1);
            if (status & 0x10) api68_process(e, frame, 1);
            auto took = std::chrono::steady_clock::now() - start;
            double us = std::chrono::duration<double, std::micro>(took).count();
            if (us > worst_us) worst_us = us;
        }
        total_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                              refill_start)
                        .count();
        ++refills;
        benchmark::DoNotOptimize(frame);
    }
    state.counters["worst_call_us"] = worst_us;
    state.counters["worst_share_of_0.25s_%"] = worst_us / 250000.0 * 100.0;
    state.counters["refill_ms"] = total_ms / refills;
    api68_shutdown(e);
}
BENCHMARK(BM_RefillOneFrameAtATime)->Unit(benchmark::kMillisecond)->MinTime(2.0);

double thread_seconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

std::vector<uint8_t> endless_image(const uint8_t* code, size_t size) {
    sc68_pack_image layout;
    sc68_pack_track t;
    t.hardware = 4;
    t.seconds = 0xFFFFFFFFu;
    t.data.assign(code, code + size);
    layout.tracks.push_back(t);
    return sc68_pack_build(layout);
}

// The render as it was before the engine could stop a block at a track's
// end: one call per frame, the end looked for after each.
void render_frame_by_frame(api68_t* e, int16_t* out, int frames) {
    for (int i = 0; i < frames; ++i) {
        if (api68_process(e, out + 2 * i, 1) & api68_status_end) {
            api68_first_track(e);
            api68_process(e, out + 2 * i, 1);
        }
    }
}

enum render_image { four_busy_channels, four_squares, main_tune };

// The shared render (music_render, the player's quarter-second refills, back
// to track 1 at the end) against one engine call per frame, on the same
// image, a second of output each in turn: CPU time per output second of
// each, and their ratio.
void BM_BlocksAgainstOneFrameCalls(benchmark::State& state) {
    std::vector<uint8_t> image;
    switch (static_cast<render_image>(state.range(0))) {
    case four_busy_channels:
        image = endless_image(bench_busy, bench_busy_size);
        break;
    case four_squares:
        image = endless_image(bench_squares, bench_squares_size);
        break;
    case main_tune:
        image.assign(main_tune_image, main_tune_image + main_tune_image_length);
        break;
    }
    std::vector<int16_t> buffer(2 * refill_frames);
    double blocks = 0, frames = 0, seconds = 0;
    for (auto _ : state) {
        for (bool by_frame : {false, true}) {
            api68_init_t init{};
            init.alloc = malloc;
            init.release = free;
            api68_t* e = api68_init(&init);
            if (e == nullptr || api68_load_mem(e, image.data(), image.size()) != 0) {
                state.SkipWithError("cannot load the image");
                return;
            }
            api68_play(e, 1);
            int16_t first[2];
            api68_process(e, first, 1); // the track's start is no part of it
            const double start = thread_seconds();
            for (int i = 0; i < 44100 / refill_frames; ++i) {
                if (by_frame)
                    render_frame_by_frame(e, buffer.data(), refill_frames);
                else
                    music_render(e, buffer.data(), refill_frames, music_back_to_track_1);
                benchmark::DoNotOptimize(buffer.data());
            }
            (by_frame ? frames : blocks) += thread_seconds() - start;
            api68_shutdown(e);
        }
        seconds += 44100 / refill_frames * refill_frames / 44100.0;
    }
    state.counters["blocks_ms_per_s"] = blocks * 1000.0 / seconds;
    state.counters["one_frame_ms_per_s"] = frames * 1000.0 / seconds;
    state.counters["blocks_to_one_frame"] = frames > 0 ? blocks / frames : 0.0;
}
BENCHMARK(BM_BlocksAgainstOneFrameCalls)
    ->ArgName("image")
    ->Arg(four_busy_channels)
    ->Arg(four_squares)
    ->Arg(main_tune)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// The images that make the engine work hardest for each second it renders,
// rendered as sc68-render does (from the load, in tenth-of-a-second blocks,
// five seconds): the time per output second must stay small whatever the
// image holds. 20,000 tracks that each end at once used to start all in the
// first block (42 s for five seconds with init calls that run away).
enum worst_image {
    tracks_whose_init_runs_away,
    tracks_whose_init_returns,
    play_runs_away_at_50_hz,
    play_runs_away_every_output_frame,
};

std::vector<uint8_t> worst(worst_image kind) {
    // bra.s * where the code must not end, rts where it returns; init at 0,
    // the replay call at 8.
    const uint8_t runs_away[2] = {0x60, 0xFE}, returns[2] = {0x4E, 0x75};
    const bool init_runs = kind == tracks_whose_init_runs_away;
    const bool play_runs =
        kind == play_runs_away_at_50_hz || kind == play_runs_away_every_output_frame;
    std::vector<uint8_t> code(10, 0x4E);
    for (int i = 1; i < 10; i += 2) code[i] = 0x71; // nop
    memcpy(&code[0], init_runs ? runs_away : returns, 2);
    memcpy(&code[8], play_runs ? runs_away : returns, 2);
    sc68_pack_image layout;
    const int tracks = play_runs ? 1 : 20000;
    for (int i = 0; i < tracks; ++i) {
        sc68_pack_track t;
        t.hardware = 4;
        if (play_runs) t.seconds = 0xFFFFFFFFu; // else no length: the track ends at once
        if (kind == play_runs_away_every_output_frame) t.rate = 44100;
        if (i == 0) t.data = code; // the others take the track before's
        layout.tracks.push_back(t);
    }
    return sc68_pack_build(layout);
}

void BM_WorstImagePerOutputSecond(benchmark::State& state) {
    const std::vector<uint8_t> image = worst(static_cast<worst_image>(state.range(0)));
    constexpr int seconds = 5, block = 4410;
    std::vector<int16_t> buffer(2 * block);
    double output_seconds = 0;
    for (auto _ : state) {
        api68_init_t init{};
        init.alloc = malloc;
        init.release = free;
        api68_t* e = api68_init(&init);
        if (e == nullptr || api68_load_mem(e, image.data(), image.size()) != 0) {
            state.SkipWithError("cannot load the image");
            return;
        }
        api68_play(e, 1);
        for (int b = 0; b < seconds * 44100 / block; ++b)
            benchmark::DoNotOptimize(api68_process(e, buffer.data(), block));
        while (api68_error(e) != nullptr) {
        }
        api68_shutdown(e);
        output_seconds += seconds;
    }
    // Seconds of work per second of output.
    state.counters["work_per_output_s"] = benchmark::Counter(
        output_seconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WorstImagePerOutputSecond)
    ->ArgName("image")
    ->Arg(tracks_whose_init_runs_away)
    ->Arg(tracks_whose_init_returns)
    ->Arg(play_runs_away_at_50_hz)
    ->Arg(play_runs_away_every_output_frame)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
