// A complete MC68000 core behind a bus interface, so that the same core runs
// the music engine's machine and a flat 16 MB test bus.
#pragma once

#include <cstdint>

// Memory as the core sees it. Addresses reaching the callbacks are 24-bit and,
// for word accesses, even (the core raises address errors itself). Accesses
// below fast_ram_size go straight to fast_ram (big-endian bytes) without a
// callback; everything else goes through the callbacks (a word that straddles
// an odd fast_ram_size as two byte accesses, one on each side).
struct m68k_bus {
    void* context = nullptr;
    uint8_t* fast_ram = nullptr;
    uint32_t fast_ram_size = 0;
    uint8_t (*read8)(void* context, uint32_t address) = nullptr;
    uint16_t (*read16)(void* context, uint32_t address) = nullptr;
    void (*write8)(void* context, uint32_t address, uint8_t value) = nullptr;
    void (*write16)(void* context, uint32_t address, uint16_t value) = nullptr;
    // Optional: the RESET instruction pulses the reset line of the devices.
    void (*reset_devices)(void* context) = nullptr;
    // Optional: one byte per page of fast RAM (2^m68k_written_page_bits bytes),
    // set to 1 by every write into that page, so that whoever looks at the RAM
    // between runs needs to look only at the pages that changed.
    uint8_t* fast_ram_written = nullptr;
};
constexpr int m68k_written_page_bits = 8;

// The address lines: 24 of them.
constexpr uint32_t m68k_address_mask = 0xFFFFFF;

struct m68k_state {
    uint32_t d[8];
    uint32_t a[8];     // a[7] is the active stack pointer
    uint32_t usp, ssp; // the inactive one is kept here
    uint16_t sr;
    uint32_t pc;         // address of the next instruction word to execute
    int interrupt_level; // 0-7, the level presented on the IPL lines
    bool stopped;        // STOP executed, waiting for an interrupt
    bool halted;         // double bus fault: only a reset leaves it
    bool end_run;        // a bus callback sets it to end m68k_run after the current
                         // instruction; m68k_run clears it as it begins
    int64_t cycles;      // clock cycles executed since reset
    m68k_bus bus;

    // The core's own bookkeeping; m68k_reset sets it up.
    bool trace_pending;      // T was set as the last instruction began: trace comes next
    bool nmi_pending;        // the level rose to 7, which is taken even when masked
    bool in_group0;          // building an address-error frame: a second fault halts
    uint16_t ir;             // opcode of the instruction being executed
    uint32_t instruction_pc; // and its address
    void* fault_resume;      // jump buffer of the running m68k_step/m68k_run
    // The run loop's one test per instruction: it goes on while `cycles` is
    // below this, the run's end, which drops below any count (INT64_MIN)
    // wherever one of the rare conditions above may have changed (SR
    // written, the interrupt level set, a bus callback run, an exception, a
    // run begun); the loop then looks at them all.
    int64_t run_limit;
    // Opcodes at addresses below this come straight from fast RAM between
    // instructions of a run (fast_ram_size - 1 within the address space),
    // set as each run begins.
    uint32_t fetch_limit;
};

// Builds the 64K-entry decode table; cheap to call again. False when the
// build found two entries for one opcode (a fault in the core, which its tests
// catch); the core must not run then.
bool m68k_init_tables();

// Power-on reset: supervisor state, interrupts masked, SSP and PC from vectors 0 and 1.
void m68k_reset(m68k_state* cpu);

// Executes exactly one instruction (or one exception entry, or one idle STOP step);
// returns the clock cycles it took.
int m68k_step(m68k_state* cpu);

// Executes instructions until at least `cycles` clock cycles have run, the core
// is halted or a bus callback asked for the end (end_run); returns the cycles
// actually run.
int64_t m68k_run(m68k_state* cpu, int64_t cycles);

// Sets the interrupt level presented to the core (0 = none); taken before the
// next instruction when above the mask in SR.
void m68k_set_interrupt_level(m68k_state* cpu, int level);

// Status register as a whole, as instructions write it: only the bits a 68000
// has are kept, and the stack pointers swap when S changes.
void m68k_set_sr(m68k_state* cpu, uint16_t sr);

// The user and supervisor stack pointers, whichever of them is active.
uint32_t m68k_get_usp(const m68k_state* cpu);
uint32_t m68k_get_ssp(const m68k_state* cpu);
void m68k_set_usp(m68k_state* cpu, uint32_t value);
void m68k_set_ssp(m68k_state* cpu, uint32_t value);
