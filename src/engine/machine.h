// The machine the music runs on: 512 KB of chip RAM from address 0, the custom
// chips at $DFF000 (Paula's audio, interrupt and DMA registers, the beam
// counter), a 68000 at the PAL clock, and a tiny ROM of our own that ends calls.
#pragma once

#include <cstdint>

#include "engine/m68k/m68k.h"
#include "engine/paula.h"

constexpr uint32_t machine_ram_size = 512 * 1024;
constexpr uint32_t machine_cpu_hz = 7093790;
// The RAM in pages, each with a mark that every write into it sets.
constexpr uint32_t machine_page_size = 1u << m68k_written_page_bits;
constexpr uint32_t machine_pages = machine_ram_size / machine_page_size;
constexpr uint32_t machine_custom_base = 0xDFF000;
// Outside RAM and the custom chips: where calls return to, where error
// exceptions lead, and a default interrupt handler.
constexpr uint32_t machine_rom_base = 0xF00000;
constexpr uint32_t machine_rom_return = machine_rom_base + 0x000;
constexpr uint32_t machine_rom_interrupt = machine_rom_base + 0x010;
constexpr uint32_t machine_rom_crash = machine_rom_base + 0x100; // + 2 * vector
constexpr uint32_t machine_rom_size = 0x300;
constexpr uint16_t machine_call_sr = 0x2300; // supervisor, audio interrupts (level 4) allowed

enum machine_outcome {
    machine_returned, // the subroutine returned
    machine_crashed,  // an error exception (illegal, address error, ...) ended it
    machine_ran_away, // the cycle budget ran out
    machine_halted,   // a double bus fault
    machine_stopped,  // STOP with nothing to wake the CPU
};

struct machine {
    alignas(16) uint8_t ram[machine_ram_size];
    // 1 for each page written since whoever reads the marks last cleared them:
    // by the 68000, by a load or a reset, by a call's return address.
    alignas(16) uint8_t ram_written[machine_pages];
    m68k_state cpu;
    paula_state paula;
    bool amiga; // the custom chips are there (Paula hardware flag)
    // The ROM entry (offset from machine_rom_base) whose fetch ended the
    // running call, or -1 while it runs.
    int call_end_offset;

    // After machine_crashed: the exception's vector and the program counter
    // its stack frame holds (0 when the frame is not in RAM).
    int crash_vector;
    uint32_t crash_pc;
};

// A short name of an exception vector ("illegal instruction", "TRAP #3", ...).
void machine_exception_name(int vector, char* out, int capacity);

// Wires the bus and resets everything, output at `rate`. The 68000's table
// must be built (m68k_init_tables).
void machine_init(machine* m, uint32_t rate);

// A fresh machine for a new track: RAM cleared, vectors set, CPU reset,
// Paula stopped (its output history is kept so the change does not click).
void machine_reset(machine* m, bool amiga);

// Copies the music data to `address`; false when it does not fit in RAM.
bool machine_load(machine* m, uint32_t address, const uint8_t* data, uint32_t size);

// Calls the subroutine at `entry` in supervisor state, the stack at the top of
// RAM, for at most `budget` cycles.
machine_outcome machine_call(machine* m, uint32_t entry, int64_t budget);
