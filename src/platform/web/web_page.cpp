// The page around the canvases: what it shows is its own business (index.html
// and its style); the program only says which state it is in: starting,
// launcher, between (the launcher gone, the intro not yet shown), intro,
// intro-fullscreen, ended.
#include <emscripten.h>

#include "platform/web/web_internal.h"

// clang-format off
EM_JS(void, web_page_state_js, (const char* state), {
    var name = UTF8ToString(state);
    document.body.dataset.state = name;
    if (typeof window != 'undefined' && window.cracktroTest && window.cracktroTest.state)
        window.cracktroTest.state(name);
});
// clang-format on

void web_page_state(const char* state) {
    web_page_state_js(state);
}
