// The sound device: the system's wave output with a completion routine. Our
// records, flags and codes are the system's, so they pass straight on.
#include "platform/os_audio.h"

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

struct win32_wave_slot {
    bool used;
    os_wave_callback callback;
    uintptr_t instance;
    HWAVEOUT device; // known once open has returned
};

win32_wave_slot win32_wave_slots[win32_max_devices];

void CALLBACK win32_wave_routine(HWAVEOUT device, UINT message, DWORD_PTR instance,
                                 DWORD_PTR param1, DWORD_PTR param2) {
    const auto* slot = reinterpret_cast<const win32_wave_slot*>(instance);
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

} // namespace

uint32_t os_wave_out_open(os_wave_out* device, const os_wave_format* format,
                          os_wave_callback callback, uintptr_t instance) {
    if (!device || !format) return os_wave_invalid_parameter;
    win32_wave_slot* slot = nullptr;
    for (win32_wave_slot& s : win32_wave_slots)
        if (!s.used && !slot) slot = &s;
    if (!slot) return os_wave_no_memory;
    *slot = {true, callback, instance, nullptr};
    HWAVEOUT opened = nullptr;
    const MMRESULT result =
        waveOutOpen(&opened, WAVE_MAPPER, reinterpret_cast<const WAVEFORMATEX*>(format),
                    reinterpret_cast<DWORD_PTR>(win32_wave_routine),
                    reinterpret_cast<DWORD_PTR>(slot), CALLBACK_FUNCTION);
    if (result != MMSYSERR_NOERROR) {
        *slot = {};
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
    return waveOutWrite(win32_wave(device), win32_header(header), header_size);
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
    const MMRESULT result = waveOutClose(win32_wave(device));
    if (result != MMSYSERR_NOERROR) return result;
    // No completion comes any more: the routine's slot is free again.
    for (win32_wave_slot& s : win32_wave_slots)
        if (s.used && s.device == win32_wave(device)) s = {};
    return os_wave_ok;
}

uint32_t os_wave_out_error_text(uint32_t error, char* text, uint32_t size) {
    return waveOutGetErrorTextA(error, text, size);
}
