// cracktro-video's speed: seconds of video made per second of work, for each
// format at 720 x 576 and at --scale 2, with the tool and its ffmpeg held to
// one core and free to use all of them. The tool runs as a program, as a user
// runs it; its video goes to a scratch folder and is removed.
//   video_bench [--benchmark_filter=...]   CRACKTRO_BENCH_VIDEO_SECONDS (default 10)
#include <benchmark/benchmark.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

const char* const extensions[] = {"mp4", "webm", "mkv"};

double video_seconds() {
    const char* text = std::getenv("CRACKTRO_BENCH_VIDEO_SECONDS");
    const double s = text != nullptr ? std::atof(text) : 0;
    return s > 0 ? s : 10;
}

// Runs the tool once; false when it did not end with status 0.
bool make_video(const std::string& out, int scale, bool one_core, double seconds) {
    const std::string seconds_text = std::to_string(seconds);
    const std::string scale_text = std::to_string(scale);
    const pid_t pid = fork();
    if (pid == 0) {
        if (one_core) {
            // The core this process runs on; ffmpeg inherits it.
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(sched_getcpu(), &set);
            sched_setaffinity(0, sizeof set, &set);
        }
        execl(CRACKTRO_VIDEO_TOOL, CRACKTRO_VIDEO_TOOL, "--seconds", seconds_text.c_str(),
              "--scale", scale_text.c_str(), out.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int raw = 0;
    waitpid(pid, &raw, 0);
    return WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
}

// Arguments: the format (index into extensions), the scale, 1 for one core.
void video_speed(benchmark::State& state) {
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
        state.SkipWithError("ffmpeg is not installed");
        return;
    }
    const char* extension = extensions[state.range(0)];
    const int scale = int(state.range(1));
    const bool one_core = state.range(2) != 0;
    const double seconds = video_seconds();
    const fs::path dir = fs::temp_directory_path() / ("video-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string out = (dir / (std::string("intro.") + extension)).string();
    double spent = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!make_video(out, scale, one_core, seconds)) {
            // Not a figure to skip: the suite's short run must fail.
            std::fprintf(stderr, "cracktro-video failed making %s\n", out.c_str());
            std::exit(1);
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        spent += took.count();
        state.SetIterationTime(took.count());
    }
    fs::remove_all(dir);
    if (spent > 0) state.counters["video_s_per_s"] = double(state.iterations()) * seconds / spent;
    state.SetLabel(std::string(extension) + (scale == 1 ? " 720x576" : " 1440x1152") +
                   (one_core ? " one core" : " all cores"));
}

BENCHMARK(video_speed)
    ->ArgNames({"format", "scale", "one_core"})
    ->ArgsProduct({{0, 1, 2}, {1, 2}, {1, 0}})
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
