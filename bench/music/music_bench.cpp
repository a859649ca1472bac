// One refill of the music player (a quarter second rendered in blocks that
// end where a track ends, then the buffer prepared and queued again), driven
// by the scripted device's completions: its time as a share of the quarter
// second it must fit in, and the allocations it makes, which must be none.
// Every heap allocation of the process is counted through malloc and its kin
// (operator new comes here too), except under a sanitizer, which brings its
// own allocator.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "music/music_player_internal.h"
#include "music/tunes.h"
#include "platform/double/os_double.h"
#include "platform/double/os_double_audio.h"
#include "sc68_pack.h"

extern const uint8_t bench_busy[];
extern const size_t bench_busy_size;

namespace {
std::atomic<long> heap_allocations{0};
}

// GCC says so by its macros, clang by __has_feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define MUSIC_BENCH_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(MUSIC_BENCH_SANITIZED)
constexpr bool allocations_counted = false;
#else
constexpr bool allocations_counted = true;

// glibc's own entry points behind the ones replaced here.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* __libc_memalign(size_t, size_t);

extern "C" void* malloc(size_t size) {
    heap_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size) {
    heap_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* block, size_t size) {
    heap_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(block, size);
}
extern "C" void* aligned_alloc(size_t alignment, size_t size) {
    heap_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, size);
}
extern "C" int posix_memalign(void** out, size_t alignment, size_t size) {
    heap_allocations.fetch_add(1, std::memory_order_relaxed);
    *out = __libc_memalign(alignment, size);
    return *out ? 0 : 12; // ENOMEM
}
#endif

namespace {

constexpr double refill_budget_seconds = 0.25;
bool refill_allocated = false;

std::vector<uint8_t> fixture_image(const uint8_t* code, size_t size) {
    sc68_pack_track t;
    t.hardware = 4;
    t.seconds = 0xFFFFFFFFu;
    t.data.assign(code, code + size);
    sc68_pack_image layout;
    layout.tracks = {t};
    return sc68_pack_build(layout);
}

void refill(benchmark::State& state, const uint8_t* image, size_t length) {
    if (length == 0) {
        state.SkipWithError("this build carries no such tune yet");
        return;
    }
    os_double_reset();
    os_double_audio.log_calls = false;
    os_double_audio.keep_played = false;
    music_start(image, length);
    music_resume();
    if (device_handle == wave_device{}) {
        state.SkipWithError("the image did not start");
        music_stop();
        return;
    }
    long allocations = 0;
    int64_t refills = 0;
    double seconds = 0.0, slowest = 0.0;
    for (auto _ : state) {
        const long before = heap_allocations.load(std::memory_order_relaxed);
        const auto start = std::chrono::steady_clock::now();
        // The buffer played comes back and is refilled and queued at once.
        const int played = os_double_audio_play(1);
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        allocations += heap_allocations.load(std::memory_order_relaxed) - before;
        benchmark::DoNotOptimize(played);
        seconds += took;
        if (took > slowest) slowest = took;
        ++refills;
    }
    music_stop();
    const double mean = refills ? seconds / double(refills) : 0.0;
    state.counters["refill_ms"] = mean * 1000.0;
    state.counters["budget_pct"] = mean * 100.0 / refill_budget_seconds;
    state.counters["slowest_pct"] = slowest * 100.0 / refill_budget_seconds;
    state.counters["allocations"] = allocations_counted ? double(allocations) : -1.0;
    if (allocations_counted && allocations != 0) {
        refill_allocated = true;
        state.SkipWithError("a refill allocated memory");
    }
}

void BM_RefillMainTune(benchmark::State& state) {
    refill(state, main_tune_image, main_tune_image_length);
}
BENCHMARK(BM_RefillMainTune)->Unit(benchmark::kMillisecond);

void BM_RefillDialogTune(benchmark::State& state) {
    refill(state, dialog_tune_image, dialog_tune_image_length);
}
BENCHMARK(BM_RefillDialogTune)->Unit(benchmark::kMillisecond);

// Four channels busy, every replay frame a new period and volume on each.
void BM_RefillFourBusyChannels(benchmark::State& state) {
    static const std::vector<uint8_t> image = fixture_image(bench_busy, bench_busy_size);
    refill(state, image.data(), image.size());
}
BENCHMARK(BM_RefillFourBusyChannels)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return refill_allocated ? 1 : 0;
}
