// The sound device: the system's wave output. Our records, flags and codes
// are the system's, so they pass straight on. The system's completion
// routine may call nothing of the wave output (a deadlock on Windows), and
// ours refills from its completions: the system's routine only notes what
// came and wakes a thread of the device's own, which runs the program's
// routine, one completion at a time, in the order the system gave them.
// The close is checked against our own count of the buffers still queued or
// whose completion has not begun, since Wine closes a device that still holds them
// (Windows refuses), and the caller would then free headers still in use.
#include "platform/os_audio.h"

#include <cstddef>

#include "platform/win32/win32_handles.h"

#include <mmsystem.h>

namespace {

static_assert(sizeof(os_wave_format) == sizeof(WAVEFORMATEX));
static_assert(sizeof(os_wave_header) == sizeof(WAVEHDR));
static_assert(offsetof(os_wave_header, flags) == offsetof(WAVEHDR, dwFlags));
static_assert(offsetof(os_wave_header, reserved) == offsetof(WAVEHDR, reserved));

constexpr int win32_max_devices = 4;
// What the system's routine noted and the device's thread has yet to
// announce: the open's, and one a buffer written (writes beyond it are
// refused, so that nothing the system says is ever lost).
constexpr int win32_max_pending = 256;

struct win32_completion {
    HWAVEOUT device;
    UINT message;
    DWORD_PTR param1, param2;
};

// The program's routine for each open device, handed to the system as the
// routine's instance value; a slot lives from open until close has returned.
// Everything below `lock` is under it.
struct win32_wave_slot {
    bool used;
    os_wave_callback callback;
    uintptr_t instance;
    HWAVEOUT device; // known once open has returned
    HANDLE thread;
    DWORD thread_id;
    HANDLE wake; // the system's routine noted something, or closing
    CRITICAL_SECTION lock;
    CONDITION_VARIABLE announced; // a completion's routine has returned
    win32_completion pending[win32_max_pending];
    int first, count;
    // Written and not yet announced.
    int queued;
    bool running; // a completion's routine runs on the device's thread
    bool closing;
};

win32_wave_slot win32_wave_slots[win32_max_devices];
// What finds a slot and what frees one: the program's calls, on any thread.
CRITICAL_SECTION win32_slots_lock;
INIT_ONCE win32_slots_once = INIT_ONCE_STATIC_INIT;

BOOL CALLBACK win32_init_slots(PINIT_ONCE, PVOID, PVOID*) {
    InitializeCriticalSection(&win32_slots_lock);
    for (win32_wave_slot& s : win32_wave_slots) {
        InitializeCriticalSection(&s.lock);
        InitializeConditionVariable(&s.announced);
    }
    return TRUE;
}

void win32_slots_ready() {
    InitOnceExecuteOnce(&win32_slots_once, win32_init_slots, nullptr, nullptr);
}

// The system's routine: only what its rules allow (a critical section and
// an event). The close's own is ours to give, once the device has gone.
void CALLBACK win32_wave_routine(HWAVEOUT device, UINT message, DWORD_PTR instance,
                                 DWORD_PTR param1, DWORD_PTR param2) {
    auto* slot = reinterpret_cast<win32_wave_slot*>(instance);
    if (!slot || message == WOM_CLOSE) return;
    EnterCriticalSection(&slot->lock);
    if (slot->count < win32_max_pending) {
        slot->pending[(slot->first + slot->count) % win32_max_pending] = {device, message, param1,
                                                                          param2};
        ++slot->count;
    }
    LeaveCriticalSection(&slot->lock);
    SetEvent(slot->wake);
}

// The device's thread: announces what the system noted, in order, until the
// close's completion has been announced.
DWORD WINAPI win32_wave_thread(void* parameter) {
    auto* slot = static_cast<win32_wave_slot*>(parameter);
    for (;;) {
        WaitForSingleObject(slot->wake, INFINITE);
        EnterCriticalSection(&slot->lock);
        for (;;) {
            if (slot->count == 0) {
                if (!slot->closing) break;
                LeaveCriticalSection(&slot->lock);
                if (slot->callback)
                    slot->callback(os_wave_out(reinterpret_cast<uintptr_t>(slot->device)),
                                   os_wom_close, slot->instance, 0, 0);
                return 0;
            }
            const win32_completion c = slot->pending[slot->first];
            slot->first = (slot->first + 1) % win32_max_pending;
            --slot->count;
            // The buffer is the caller's again as its completion begins (a
            // close may come while it runs, and waits for it).
            if (c.message == WOM_DONE) --slot->queued;
            slot->running = true;
            LeaveCriticalSection(&slot->lock);
            if (slot->callback)
                slot->callback(os_wave_out(reinterpret_cast<uintptr_t>(c.device)), c.message,
                               slot->instance, c.param1, c.param2);
            EnterCriticalSection(&slot->lock);
            slot->running = false;
            WakeAllConditionVariable(&slot->announced);
        }
        LeaveCriticalSection(&slot->lock);
    }
}

HWAVEOUT win32_wave(os_wave_out device) {
    return reinterpret_cast<HWAVEOUT>(uintptr_t(device));
}

WAVEHDR* win32_header(os_wave_header* header) {
    return reinterpret_cast<WAVEHDR*>(header);
}

win32_wave_slot* win32_slot(os_wave_out device) {
    win32_slots_ready();
    EnterCriticalSection(&win32_slots_lock);
    win32_wave_slot* found = nullptr;
    for (win32_wave_slot& s : win32_wave_slots)
        if (s.used && s.device && s.device == win32_wave(device)) found = &s;
    LeaveCriticalSection(&win32_slots_lock);
    return found;
}

bool win32_on_thread(const win32_wave_slot* slot) {
    return GetCurrentThreadId() == slot->thread_id;
}

// With `closing` set: the thread announces what is left, then the close,
// and ends; then the slot is free again.
void win32_end_thread(win32_wave_slot* slot) {
    SetEvent(slot->wake);
    WaitForSingleObject(slot->thread, INFINITE);
    CloseHandle(slot->thread);
    CloseHandle(slot->wake);
    EnterCriticalSection(&win32_slots_lock);
    slot->used = false;
    slot->device = nullptr;
    slot->thread = slot->wake = nullptr;
    LeaveCriticalSection(&win32_slots_lock);
}

} // namespace

uint32_t os_wave_out_open(os_wave_out* device, const os_wave_format* format,
                          os_wave_callback callback, uintptr_t instance) {
    if (!device || !format) return os_wave_invalid_parameter;
    win32_slots_ready();
    EnterCriticalSection(&win32_slots_lock);
    win32_wave_slot* slot = nullptr;
    for (win32_wave_slot& s : win32_wave_slots)
        if (!s.used && !slot) slot = &s;
    if (slot) slot->used = true;
    LeaveCriticalSection(&win32_slots_lock);
    if (!slot) return os_wave_no_memory;
    // Until the handle is out no one touches the slot but this thread and the
    // device's, which waits for its event.
    slot->callback = callback;
    slot->instance = instance;
    slot->device = nullptr;
    slot->first = slot->count = slot->queued = 0;
    slot->running = slot->closing = false;
    slot->wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    slot->thread = slot->wake
                       ? CreateThread(nullptr, 0, win32_wave_thread, slot, 0, &slot->thread_id)
                       : nullptr;
    if (!slot->thread) {
        if (slot->wake) CloseHandle(slot->wake);
        EnterCriticalSection(&win32_slots_lock);
        slot->used = false;
        LeaveCriticalSection(&win32_slots_lock);
        return os_wave_no_memory;
    }
    HWAVEOUT opened = nullptr;
    const MMRESULT result =
        waveOutOpen(&opened, WAVE_MAPPER, reinterpret_cast<const WAVEFORMATEX*>(format),
                    reinterpret_cast<DWORD_PTR>(win32_wave_routine),
                    reinterpret_cast<DWORD_PTR>(slot), CALLBACK_FUNCTION);
    if (result != MMSYSERR_NOERROR) {
        // Nothing was opened, so nothing is told: the thread just ends.
        EnterCriticalSection(&slot->lock);
        slot->callback = nullptr;
        slot->count = 0;
        slot->closing = true;
        LeaveCriticalSection(&slot->lock);
        win32_end_thread(slot);
        return result;
    }
    EnterCriticalSection(&win32_slots_lock);
    slot->device = opened;
    LeaveCriticalSection(&win32_slots_lock);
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
    // Counted before the system may hand it back.
    win32_wave_slot* slot = win32_slot(device);
    if (slot) {
        EnterCriticalSection(&slot->lock);
        const bool room = slot->queued < win32_max_pending - 1;
        if (room) ++slot->queued;
        LeaveCriticalSection(&slot->lock);
        if (!room) return os_wave_no_memory;
    }
    const MMRESULT result = waveOutWrite(win32_wave(device), win32_header(header), header_size);
    if (result != MMSYSERR_NOERROR && slot) {
        EnterCriticalSection(&slot->lock);
        --slot->queued;
        LeaveCriticalSection(&slot->lock);
    }
    return result;
}

uint32_t os_wave_out_pause(os_wave_out device) {
    return waveOutPause(win32_wave(device));
}

uint32_t os_wave_out_restart(os_wave_out device) {
    return waveOutRestart(win32_wave(device));
}

// The system hands every queued buffer back within its reset, and its
// completions are announced on the device's thread before this returns, as
// the system's own routine would have run them by then.
uint32_t os_wave_out_reset(os_wave_out device) {
    win32_wave_slot* slot = win32_slot(device);
    // Waiting for our own completions from within one would never end.
    if (slot && win32_on_thread(slot)) return os_wave_handle_busy;
    const MMRESULT result = waveOutReset(win32_wave(device));
    if (result != MMSYSERR_NOERROR || !slot) return result;
    EnterCriticalSection(&slot->lock);
    while (slot->queued > 0 || slot->running)
        SleepConditionVariableCS(&slot->announced, &slot->lock, INFINITE);
    LeaveCriticalSection(&slot->lock);
    return os_wave_ok;
}

uint32_t os_wave_out_close(os_wave_out device) {
    win32_wave_slot* slot = win32_slot(device);
    if (slot && win32_on_thread(slot)) return os_wave_handle_busy;
    if (slot) {
        EnterCriticalSection(&slot->lock);
        const bool queued = slot->queued > 0;
        LeaveCriticalSection(&slot->lock);
        if (queued) return os_wave_still_playing;
    }
    const MMRESULT result = waveOutClose(win32_wave(device));
    if (result != MMSYSERR_NOERROR) return result;
    if (slot) {
        // What was noted is announced, then the close; a completion under
        // way ends first.
        EnterCriticalSection(&slot->lock);
        slot->closing = true;
        LeaveCriticalSection(&slot->lock);
        win32_end_thread(slot);
    }
    return os_wave_ok;
}

uint32_t os_wave_out_error_text(uint32_t error, char* text, uint32_t size) {
    return waveOutGetErrorTextA(error, text, size);
}
