// The sound device's sink over SDL's audio (the device itself is the core's,
// core/os_audio.cpp): SDL's callback pulls the queued bytes on SDL's audio
// thread, and the completions run on a notification thread of the core's.
//
// SDL's close ends its audio thread only after a sleep of twice the callback's
// time (46 ms here), there to let a sound card drain. What a closed device
// still had queued is dropped, so there is nothing left to hear: the sink
// lets go of the core's slot at once and leaves SDL's close to a thread of
// its own, so that the caller (Retro! in the launcher, on its way to the
// intro) does not wait for it.
#include <cstring>

#include <SDL.h>

#include "platform/core/wave_driver.h"
#include "platform/sdl/sdl_internal.h"

namespace {

constexpr uint16_t sdl_wave_callback_frames = 1024;

// One SDL device. Its callback reaches it through SDL's user data, so that a
// device still closing never touches the slot that a new device took.
struct sdl_wave_sink {
    SDL_AudioDeviceID id; // 0 while the record is free
    uint8_t silence;
    int slot;            // the core's slot it plays; -1 once let go (under SDL's device lock)
    SDL_Thread* closing; // SDL's close of the device, under way or ended but not waited for
};

// A device for each slot and one more closing behind each.
constexpr int sdl_wave_sink_count = 2 * core_max_wave_devices;
sdl_wave_sink sdl_wave_sinks[sdl_wave_sink_count];
sdl_wave_sink* sdl_wave_sink_of_slot[core_max_wave_devices];

// SDL's audio thread.
void sdl_wave_mix(void* user, Uint8* out, int length) {
    const sdl_wave_sink* sink = static_cast<const sdl_wave_sink*>(user);
    if (length <= 0) return;
    if (sink->slot >= 0)
        core_wave_fill(sink->slot, out, uint32_t(length), sink->silence);
    else
        std::memset(out, sink->silence, size_t(length));
}

int sdl_wave_close_device(void* user) {
    SDL_CloseAudioDevice(static_cast<sdl_wave_sink*>(user)->id);
    return 0;
}

// The record's close, whether still under way or not, has ended.
void sdl_wave_wait_closed(sdl_wave_sink& sink) {
    if (sink.closing) SDL_WaitThread(sink.closing, nullptr);
    sink = {};
}

void sdl_wave_wait_all_closed() {
    for (sdl_wave_sink& sink : sdl_wave_sinks)
        if (sink.closing) sdl_wave_wait_closed(sink);
}

bool sdl_wave_closing() {
    for (const sdl_wave_sink& sink : sdl_wave_sinks)
        if (sink.closing) return true;
    return false;
}

// A free record, or one whose close has ended; waits for one only when every
// record is still closing.
sdl_wave_sink* sdl_wave_free_sink() {
    for (sdl_wave_sink& sink : sdl_wave_sinks)
        if (sink.id == 0) return &sink;
    sdl_wave_wait_all_closed();
    for (sdl_wave_sink& sink : sdl_wave_sinks)
        if (sink.id == 0) return &sink;
    return nullptr;
}

// SDL's disk driver opens its file afresh for each device: a device still
// closing writes its last buffer to the file's old end meanwhile.
bool sdl_wave_driver_writes_a_file() {
    const char* driver = SDL_GetCurrentAudioDriver();
    return driver && std::strcmp(driver, "disk") == 0;
}

// SDL's audio starts on the first open; a system without a usable driver is
// asked again on the next one.
bool sdl_audio_started() {
    if (SDL_WasInit(SDL_INIT_AUDIO)) return true;
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

SDL_AudioDeviceID sdl_wave_open_device(const os_wave_format& format, sdl_wave_sink* sink,
                                       SDL_AudioSpec* have) {
    SDL_AudioSpec want{};
    want.freq = int(format.samples_per_second);
    want.format = format.bits_per_sample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = uint8_t(format.channels);
    want.samples = sdl_wave_callback_frames;
    want.callback = sdl_wave_mix;
    want.userdata = sink;
    // SDL converts to whatever the hardware takes: the callback always sees
    // the caller's format. SDL opens its devices paused and calls back only
    // once unpaused.
    return SDL_OpenAudioDevice(nullptr, 0, &want, have, 0);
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
    if (sdl_wave_driver_writes_a_file()) sdl_wave_wait_all_closed();
    sdl_wave_sink* sink = sdl_wave_free_sink();
    if (!sink) return os_wave_allocated;
    // Until the open's thread starts the record is this thread's alone.
    *sink = {};
    sink->slot = slot;
    SDL_AudioSpec have{};
    SDL_AudioDeviceID id = sdl_wave_open_device(format, sink, &have);
    // A sound card that plays one stream at a time is still held by a
    // device that is closing: once that has gone, the card is free.
    if (id == 0 && sdl_wave_closing()) {
        sdl_wave_wait_all_closed();
        *sink = {};
        sink->slot = slot;
        id = sdl_wave_open_device(format, sink, &have);
    }
    if (id == 0) {
        *sink = {};
        const char* why = SDL_GetError();
        return why && (std::strstr(why, "busy") || std::strstr(why, "Busy"))
                   ? os_wave_allocated
                   : os_wave_bad_device_id;
    }
    sink->id = id;
    sink->silence = have.silence;
    sdl_wave_sink_of_slot[slot] = sink;
    return os_wave_ok;
}

void wave_driver_play(int slot) {
    SDL_PauseAudioDevice(sdl_wave_sink_of_slot[slot]->id, 0);
}

// The callback pulls from the core's queue and hears its pause there.
void wave_driver_queued(int, const os_wave_header*) {}
void wave_driver_pause(int, bool) {}
void wave_driver_flush(int) {}

os_wave_header* wave_driver_take_played(int) {
    return nullptr;
}

// Once SDL's device lock has been had, the callback has returned and the next
// one finds the slot let go. After SDL_Quit the device has gone already.
void wave_driver_close(int slot) {
    sdl_wave_sink* sink = sdl_wave_sink_of_slot[slot];
    sdl_wave_sink_of_slot[slot] = nullptr;
    if (!sink) return;
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        *sink = {};
        return;
    }
    SDL_LockAudioDevice(sink->id);
    sink->slot = -1;
    SDL_UnlockAudioDevice(sink->id);
    sink->closing = SDL_CreateThread(sdl_wave_close_device, "cracktro close", sink);
    // No thread to be had: closed here, as SDL closes.
    if (!sink->closing) {
        SDL_CloseAudioDevice(sink->id);
        *sink = {};
    }
}

void wave_driver_settle() {
    sdl_wave_wait_all_closed();
}

void sdl_audio_wait_closed() {
    sdl_wave_wait_all_closed();
}

void sdl_audio_finish() {
    core_wave_finish();
    sdl_wave_wait_all_closed();
    if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void sdl_audio_abandon() {
    core_wave_abandon();
}
