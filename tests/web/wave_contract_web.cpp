// The sound device's contract (tests/support/wave_contract.h) on the web
// page's device, in the browser: the completions run on the page's thread
// while it waits for a frame, so this program's waits are the layer's own,
// and what the device played is heard through the page's tap after its last
// node (wave_contract_tap.js).
#include <cstdio>
#include <vector>

#include <emscripten.h>

#include "contract_page.h"
#include "platform/os_process.h"
#include "platform/web/web_internal.h"
#include "wave_contract.h"

namespace {

// clang-format off
EM_JS(int, contract_tap_ready, (), { return contractTap.ready ? 1 : 0; });
EM_JS(void, contract_tap_forget, (), { contractTap.blocks = []; });
// The context's clock now, in frames.
EM_JS(double, contract_tap_now, (), {
    var context = Module.webAudio.context;
    return Math.floor(context.currentTime * context.sampleRate);
});
EM_JS(double, contract_tap_through, (), { return contractTap.through; });
EM_JS(int, contract_tap_samples, (), {
    var n = 0;
    for (var i = 0; i < contractTap.blocks.length; i++) n += contractTap.blocks[i].length;
    return n;
});
EM_JS(void, contract_tap_copy, (int16_t* to), {
    var at = to >> 1;
    for (var i = 0; i < contractTap.blocks.length; i++) {
        HEAP16.set(contractTap.blocks[i], at);
        at += contractTap.blocks[i].length;
    }
});
// clang-format on

bool wait_for_frames(bool (*done)(), double seconds) {
    const double until = emscripten_get_now() + seconds * 1000.0;
    while (!done()) {
        if (emscripten_get_now() >= until) return false;
        web_wait_for_frame();
    }
    return true;
}

// Until the tap has passed on every frame up to the clock's now.
double played_until = 0;
void catch_up() {
    played_until = contract_tap_now();
    wait_for_frames([] { return contract_tap_through() >= played_until; }, 2);
}

std::vector<int16_t> tapped() {
    catch_up();
    std::vector<int16_t> samples(static_cast<size_t>(contract_tap_samples()));
    contract_tap_copy(samples.data());
    return samples;
}

// What came before (a case's sound still on its way) is not the next case's.
void forget_tapped() {
    catch_up();
    contract_tap_forget();
}

} // namespace

int main() {
    if (!os_start()) return 1;
    // The tap goes in once the page has its sound, which the first open makes.
    {
        os_wave_out device{};
        if (os_wave_out_open(&device, &wave_contract::stereo_16, wave_contract::routine, 77) !=
            os_wave_ok) {
            std::printf("not ok the device does not open\nwave contract: 0 passed, 1 failed\n");
            return 1;
        }
        const bool tap = wait_for_frames([] { return contract_tap_ready() != 0; }, 10);
        os_wave_out_close(device);
        if (!tap) {
            std::printf("not ok the page's tap did not come\nwave contract: 0 passed, 1 failed\n");
            return 1;
        }
    }
    const wave_contract_env env = {.wait = wait_for_frames,
                                   .played = tapped,
                                   .forget_played = forget_tapped,
                                   .own_thread = false};
    const int status = contract_page_run("wave", wave_contract_cases, env);
    os_finish();
    return status;
}
