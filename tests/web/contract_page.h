// A contract's table of cases run on a page: prints "ok NAME (TIME)" or
// "not ok NAME: WHY" for each case, then "WHAT contract: N passed, M failed",
// which the browser tests read. 1 when a case failed.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include <emscripten.h>

template <typename case_t, size_t n, typename env_t>
int contract_page_run(const char* what, const case_t (&cases)[n], const env_t& env) {
    int passed = 0, failed = 0;
    for (const case_t& c : cases) {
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
    std::printf("%s contract: %d passed, %d failed\n", what, passed, failed);
    return failed ? 1 : 0;
}
