// The cost of a frame: the software part alone (back-layer clear, cube,
// typer), and a whole frame with the upload, the quads and the buffer swap
// (Mesa; run under Xvfb: xvfb-run -a -s "-screen 0 1920x1080x24" present_bench).
#include <benchmark/benchmark.h>

#include "platform/os.h"
#include "render/cube.h"
#include "render/present.h"
#include "render/screen_buffer.h"
#include "shell/intro.h"
#include "shell/intro_compose.h"
#include "shell/intro_window.h"
#include "timeline/display_settings.h"

namespace {

void software_frame(benchmark::State& state) {
    cube_setup();
    for (auto _ : state) {
        intro_compose_software();
        benchmark::DoNotOptimize(screen_buffer[0]);
    }
}
BENCHMARK(software_frame);

bool open_window() {
    static bool opened = false;
    if (!opened) {
        os_start();
        display_settings = display_settings_record{};
        opened = open_intro_window(display_settings.width, display_settings.height, 32, false);
        if (opened) intro_setup();
    }
    return opened;
}

void whole_frame(benchmark::State& state) {
    if (!open_window()) {
        state.SkipWithError("no window (is there a display?)");
        return;
    }
    for (auto _ : state) {
        intro_draw_frame();
        os_swap_buffers(intro_window.device);
    }
}
BENCHMARK(whole_frame)->Unit(benchmark::kMicrosecond);

void upload_and_present(benchmark::State& state) {
    if (!open_window()) {
        state.SkipWithError("no window (is there a display?)");
        return;
    }
    for (auto _ : state) {
        present_begin_frame();
        present_layers();
        os_swap_buffers(intro_window.device);
    }
}
BENCHMARK(upload_and_present)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
