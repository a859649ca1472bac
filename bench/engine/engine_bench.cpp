// Render speed of the engine with all four channels busy: as a multiple of
// real time in the player's quarter-second calls, and the worst one-frame
// call of a refill (11,025 calls of one frame, which must fit in 0.25 s).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "engine/api68.h"
#include "sc68_pack.h"

extern const uint8_t bench_busy[];
extern const size_t bench_busy_size;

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

} // namespace

BENCHMARK_MAIN();
