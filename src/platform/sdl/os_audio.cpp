// The sound device's sink over SDL's audio (the device itself is the core's,
// core/os_audio.cpp): SDL's callback pulls the queued bytes on SDL's audio
// thread, and the completions run on a notification thread of the core's.
#include <cstring>

#include <SDL.h>

#include "platform/core/wave_driver.h"
#include "platform/sdl/sdl_internal.h"

namespace {

constexpr uint16_t sdl_wave_callback_frames = 1024;

struct sdl_wave_sink {
    SDL_AudioDeviceID id;
    uint8_t silence;
};

sdl_wave_sink sdl_wave_sinks[core_max_wave_devices];

// SDL's audio thread.
void sdl_wave_mix(void* user, Uint8* out, int length) {
    const int slot = int(reinterpret_cast<intptr_t>(user));
    if (length > 0) core_wave_fill(slot, out, uint32_t(length), sdl_wave_sinks[slot].silence);
}

// SDL's audio starts on the first open; a system without a usable driver is
// asked again on the next one.
bool sdl_audio_started() {
    if (SDL_WasInit(SDL_INIT_AUDIO)) return true;
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

} // namespace

bool wave_driver_threaded() {
    return true;
}

// The completions refill what SDL's audio thread plays, and SDL raises that
// thread's priority: left at the process's own, a refill on a busy machine
// (or in a program started with nice) comes after the queue has run dry, and
// a buffer's worth of silence is heard. Where the system allows no raise, the
// thread stays as it was.
void wave_driver_notifier_started(int) {
    SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH);
}

void wave_driver_rates(uint32_t* lowest, uint32_t* highest) {
    *lowest = 1000;
    *highest = 192000;
}

uint32_t wave_driver_open(int slot, const os_wave_format& format) {
    if (!sdl_audio_started()) return os_wave_no_driver;
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = int(format.samples_per_second);
    want.format = format.bits_per_sample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = uint8_t(format.channels);
    want.samples = sdl_wave_callback_frames;
    want.callback = sdl_wave_mix;
    want.userdata = reinterpret_cast<void*>(intptr_t(slot));
    // SDL converts to whatever the hardware takes: the callback always sees
    // the caller's format. SDL opens its devices paused and calls back only
    // once unpaused.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        const char* why = SDL_GetError();
        return why && (std::strstr(why, "busy") || std::strstr(why, "Busy"))
                   ? os_wave_allocated
                   : os_wave_bad_device_id;
    }
    sdl_wave_sinks[slot] = {id, have.silence};
    return os_wave_ok;
}

void wave_driver_play(int slot) {
    SDL_PauseAudioDevice(sdl_wave_sinks[slot].id, 0);
}

// The callback pulls from the core's queue and hears its pause there.
void wave_driver_queued(int, const os_wave_header*) {}
void wave_driver_pause(int, bool) {}
void wave_driver_flush(int) {}

os_wave_header* wave_driver_take_played(int) {
    return nullptr;
}

// SDL_CloseAudioDevice returns once the callback has; after SDL_Quit the
// device has gone already.
void wave_driver_close(int slot) {
    if (SDL_WasInit(SDL_INIT_AUDIO) && sdl_wave_sinks[slot].id != 0)
        SDL_CloseAudioDevice(sdl_wave_sinks[slot].id);
    sdl_wave_sinks[slot] = {};
}

void sdl_audio_finish() {
    core_wave_finish();
    if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void sdl_audio_abandon() {
    core_wave_abandon();
}
