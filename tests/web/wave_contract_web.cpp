// The sound device's contract (tests/support/wave_contract.h) on the web
// page's device, in the browser: the completions run on the page's thread
// while it waits for a frame, so this program's waits are the layer's own.
// Prints "ok NAME" or "not ok NAME: WHY" for each case, then a count.
#include <cstdio>

#include <emscripten.h>

#include "platform/os_process.h"
#include "platform/web/web_internal.h"
#include "wave_contract.h"

namespace {

bool wait_for_frames(bool (*done)(), double seconds) {
    const double until = emscripten_get_now() + seconds * 1000.0;
    while (!done()) {
        if (emscripten_get_now() >= until) return false;
        web_wait_for_frame();
    }
    return true;
}

} // namespace

int main() {
    if (!os_start()) return 1;
    const wave_contract_env env = {wait_for_frames};
    int passed = 0, failed = 0;
    for (const wave_contract_case& c : wave_contract_cases) {
        const double start = emscripten_get_now();
        const std::string why = c.run(env);
        const double ms = emscripten_get_now() - start;
        if (why.empty()) {
            std::printf("ok %s (%.0f ms)\n", c.name, ms);
            ++passed;
        } else {
            std::printf("not ok %s: %s\n", c.name, why.c_str());
            ++failed;
        }
    }
    std::printf("wave contract: %d passed, %d failed\n", passed, failed);
    os_finish();
    return failed ? 1 : 0;
}
