// What --info's search for an endless track's repeat costs: per replay frame
// searched, on the main tune and on tracks whose state never repeats (a count
// at the start of RAM, one near its end, the same at 8,000 and 1,000,000
// replay calls a second), at the output rate --info uses.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "engine/api68.h"
#include "music/tunes.h"
#include "sc68_pack.h"

namespace {

enum image_kind { main_tune, count_at_start, count_near_end, count_near_end_8000, count_1000000 };

// A replay call that adds one to the long word at `address`: its state never repeats.
std::vector<uint8_t> counting(uint32_t address, uint32_t rate) {
    const std::vector<uint8_t> code = {0x4E,
                                       0x75,
                                       0x4E,
                                       0x71,
                                       0x4E,
                                       0x71,
                                       0x4E,
                                       0x71, // init: rts
                                       0x52,
                                       0xB9, // play: addq.l #1,address; rts
                                       uint8_t(address >> 24),
                                       uint8_t(address >> 16),
                                       uint8_t(address >> 8),
                                       uint8_t(address),
                                       0x4E,
                                       0x75};
    sc68_pack_image layout;
    sc68_pack_track t;
    t.hardware = 4;
    t.seconds = 0xFFFFFFFFu;
    t.rate = rate;
    t.data = code;
    layout.tracks.push_back(t);
    return sc68_pack_build(layout);
}

std::vector<uint8_t> image_of(image_kind kind) {
    switch (kind) {
    case main_tune:
        return {main_tune_image, main_tune_image + main_tune_image_length};
    case count_at_start:
        return counting(0x1000, 50);
    case count_near_end:
        return counting(0x7FFF0, 50);
    case count_near_end_8000:
        return counting(0x7FFF0, 8000);
    case count_1000000:
        return counting(0x1000, 1000000);
    }
    return {};
}

api68_t* open_for_search(const std::vector<uint8_t>& image) {
    api68_init_t init{};
    init.sampling_rate = 8000; // as --info does
    init.alloc = malloc;
    init.release = free;
    api68_t* e = api68_init(&init);
    if (e != nullptr && api68_load_mem(e, image.data(), image.size()) != 0) {
        api68_shutdown(e);
        return nullptr;
    }
    return e;
}

// Searches up to state.range(1) replay frames, with no work budget (the main
// tune finds its repeat on the way): frames_per_s is the speed of the search,
// ns_per_work what one unit of its work takes here.
void BM_LoopSearch(benchmark::State& state) {
    const std::vector<uint8_t> image = image_of(static_cast<image_kind>(state.range(0)));
    api68_t* e = open_for_search(image);
    if (e == nullptr) {
        state.SkipWithError("cannot load the image");
        return;
    }
    double frames = 0, work = 0;
    for (auto _ : state) {
        api68_loop_t search{};
        search.most_frames = static_cast<uint32_t>(state.range(1));
        search.work_budget = UINT64_MAX;
        benchmark::DoNotOptimize(api68_find_loop(e, 1, &search));
        frames += search.frames;
        work += double(search.work);
    }
    state.counters["frames_per_s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["ns_per_work"] =
        benchmark::Counter(work / 1e9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    api68_shutdown(e);
}
BENCHMARK(BM_LoopSearch)
    ->ArgNames({"image", "frames"})
    ->Args({main_tune, 60000})
    ->Args({count_at_start, 20000})
    ->Args({count_near_end, 20000})
    ->Args({count_near_end_8000, 20000})
    ->Args({count_1000000, 20000})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

// A track whose state never repeats searched with the budget of one second's
// work, as long as 20 minutes of music allow: the time each takes is what
// api68_loop_work_second is here.
void BM_LoopSearchOneSecondOfWork(benchmark::State& state) {
    const std::vector<uint8_t> image = image_of(static_cast<image_kind>(state.range(0)));
    api68_t* e = open_for_search(image);
    if (e == nullptr) {
        state.SkipWithError("cannot load the image");
        return;
    }
    uint32_t frames = 0;
    for (auto _ : state) {
        api68_loop_t search{};
        search.most_frames = UINT32_MAX;
        search.work_budget = api68_loop_work_second;
        benchmark::DoNotOptimize(api68_find_loop(e, 1, &search));
        frames = search.frames;
    }
    state.counters["frames"] = frames;
    api68_shutdown(e);
}
BENCHMARK(BM_LoopSearchOneSecondOfWork)
    ->ArgName("image")
    ->Arg(count_at_start)
    ->Arg(count_near_end)
    ->Arg(count_near_end_8000)
    ->Arg(count_1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

} // namespace

BENCHMARK_MAIN();
