// The cost of the software frame: the back-layer clear alone, and the whole
// software part (clear, cube, typer) as the main loop runs it. The ratio of
// the two is what the frame adds on top of the clear.
#include <benchmark/benchmark.h>

#include <cstring>

#include "render/cube.h"
#include "render/screen_buffer.h"
#include "render/typer.h"
#include "shared/intro_state.h"
#include "shell/intro_compose.h"

namespace {

void back_layer_clear(benchmark::State& state) {
    for (auto _ : state) {
        std::memset(screen_buffer, 0, back_layer_bytes);
        benchmark::DoNotOptimize(screen_buffer);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(back_layer_clear);

// Frames of the running intro: spinning at first, tumbling once the flips
// are on, the typer typing every second frame.
void software_frame(benchmark::State& state) {
    cube_reset();
    typer_reset();
    use_frame_scale = false;
    cube_flip_enabled = state.range(0) != 0;
    for (auto _ : state) {
        intro_compose_software();
        // Keep the typer typing: the exporter's hold is not part of the cost.
        page_complete = false;
        benchmark::DoNotOptimize(screen_buffer);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(software_frame)->Arg(0)->Arg(1);

// The cube alone, without the clear before it.
void cube_only(benchmark::State& state) {
    cube_reset();
    use_frame_scale = false;
    cube_flip_enabled = true;
    for (auto _ : state) {
        cube_draw_frame();
        benchmark::DoNotOptimize(screen_buffer);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(cube_only);

} // namespace

BENCHMARK_MAIN();
