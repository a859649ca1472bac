// The sound device: the system's wave output with a completion routine. Our
// records, flags and codes are the system's, so they pass straight on; only
// the close is checked against our own count of the buffers still queued,
// since Wine closes a device that still holds them (Windows refuses), and
// the caller would then free headers that the system still has.
#include "platform/os_audio.h"

#include <atomic>
#include <cstddef>

#include "platform/win32/win32_handles.h"

#include <mmsystem.h>

namespace {

static_assert(sizeof(os_wave_format) == sizeof(WAVEFORMATEX));
static_assert(sizeof(os_wave_header) == sizeof(WAVEHDR));
static_assert(offsetof(os_wave_header, flags) == offsetof(WAVEHDR, dwFlags));
static_assert(offsetof(os_wave_header, reserved) == offsetof(WAVEHDR, reserved));

// The program's routine for each open device, handed to the system as the
// routine's instance value; a slot lives from open until close has returned.
constexpr int win32_max_devices = 4;

// A write may come on the system's thread (from a completion) while the
// caller's opens or closes another device: what finds a slot is atomic.
struct win32_wave_slot {
    std::atomic<bool> used;
    os_wave_callback callback;
    uintptr_t instance;
    std::atomic<HWAVEOUT> device; // known once open has returned
    // Written and not yet handed back: the system's thread lowers it.
    std::atomic<int> queued;
};

win32_wave_slot win32_wave_slots[win32_max_devices];

void CALLBACK win32_wave_routine(HWAVEOUT device, UINT message, DWORD_PTR instance,
                                 DWORD_PTR param1, DWORD_PTR param2) {
    auto* slot = reinterpret_cast<win32_wave_slot*>(instance);
    if (slot && message == WOM_DONE) --slot->queued;
    if (slot && slot->callback)
        slot->callback(os_wave_out(reinterpret_cast<uintptr_t>(device)), message, slot->instance,
                       param1, param2);
}

HWAVEOUT win32_wave(os_wave_out device) {
    return reinterpret_cast<HWAVEOUT>(uintptr_t(device));
}

WAVEHDR* win32_header(os_wave_header* header) {
    return reinterpret_cast<WAVEHDR*>(header);
}

win32_wave_slot* win32_slot(os_wave_out device) {
    for (win32_wave_slot& s : win32_wave_slots)
        if (s.used && s.device == win32_wave(device)) return &s;
    return nullptr;
}

void win32_free(win32_wave_slot& slot) {
    slot.used = false;
    slot.callback = nullptr;
    slot.instance = 0;
    slot.device = nullptr;
    slot.queued = 0;
}

} // namespace

uint32_t os_wave_out_open(os_wave_out* device, const os_wave_format* format,
                          os_wave_callback callback, uintptr_t instance) {
    if (!device || !format) return os_wave_invalid_parameter;
    win32_wave_slot* slot = nullptr;
    for (win32_wave_slot& s : win32_wave_slots)
        if (!s.used && !slot) slot = &s;
    if (!slot) return os_wave_no_memory;
    slot->used = true;
    slot->callback = callback;
    slot->instance = instance;
    slot->device = nullptr;
    slot->queued = 0;
    HWAVEOUT opened = nullptr;
    const MMRESULT result =
        waveOutOpen(&opened, WAVE_MAPPER, reinterpret_cast<const WAVEFORMATEX*>(format),
                    reinterpret_cast<DWORD_PTR>(win32_wave_routine),
                    reinterpret_cast<DWORD_PTR>(slot), CALLBACK_FUNCTION);
    if (result != MMSYSERR_NOERROR) {
        win32_free(*slot);
        return result;
    }
    slot->device = opened;
    *device = os_wave_out(reinterpret_cast<uintptr_t>(opened));
    return os_wave_ok;
}

uint32_t os_wave_out_prepare(os_wave_out device, os_wave_header* header, uint32_t header_size) {
    return waveOutPrepareHeader(win32_wave(device), win32_header(header), header_size);
}

uint32_t os_wave_out_unprepare(os_wave_out device, os_wave_header* header, uint32_t header_size) {
    return waveOutUnprepareHeader(win32_wave(device), win32_header(header), header_size);
}

uint32_t os_wave_out_write(os_wave_out device, os_wave_header* header, uint32_t header_size) {
    // Counted before the system may hand it back on its thread.
    win32_wave_slot* slot = win32_slot(device);
    if (slot) ++slot->queued;
    const MMRESULT result = waveOutWrite(win32_wave(device), win32_header(header), header_size);
    if (result != MMSYSERR_NOERROR && slot) --slot->queued;
    return result;
}

uint32_t os_wave_out_pause(os_wave_out device) {
    return waveOutPause(win32_wave(device));
}

uint32_t os_wave_out_restart(os_wave_out device) {
    return waveOutRestart(win32_wave(device));
}

uint32_t os_wave_out_reset(os_wave_out device) {
    return waveOutReset(win32_wave(device));
}

uint32_t os_wave_out_close(os_wave_out device) {
    win32_wave_slot* slot = win32_slot(device);
    if (slot && slot->queued > 0) return os_wave_still_playing;
    const MMRESULT result = waveOutClose(win32_wave(device));
    if (result != MMSYSERR_NOERROR) return result;
    // No completion comes any more: the routine's slot is free again.
    if (slot) win32_free(*slot);
    return os_wave_ok;
}

uint32_t os_wave_out_error_text(uint32_t error, char* text, uint32_t size) {
    return waveOutGetErrorTextA(error, text, size);
}
