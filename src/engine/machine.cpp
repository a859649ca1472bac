#include "engine/machine.h"

#include "engine/byte_order.h"
#include "engine/engine_msg.h"

#include <cstring>

namespace {

constexpr uint16_t rom_nop = 0x4E71;

// The ROM: where calls return, the default interrupt handler that
// acknowledges every request and returns, and one entry per error vector.
// Fetching the return or an error entry is what ends a call; they hold NOPs.
const uint16_t rom_code[16] = {
    rom_nop, rom_nop, 0,      0,      0, 0, 0, 0, // return
    0x33FC,  0x3FFF,  0x00DF, 0xF09C,             // interrupt: move.w #$3fff,$dff09c
    0x4E73,  0,       0,      0,                  //            rte
};

bool in_custom(uint32_t address) {
    return (address & 0xFFFE00) == machine_custom_base;
}

// The beam position from the CPU's clock (two CPU cycles a colour clock).
constexpr uint32_t pal_lines = 313;
constexpr uint32_t colour_clocks_per_line = 227;

uint16_t beam_register(const machine* m, uint32_t reg) {
    uint64_t colour_clocks = static_cast<uint64_t>(m->cpu.cycles) / 2;
    uint32_t position = static_cast<uint32_t>(colour_clocks % (pal_lines * colour_clocks_per_line));
    uint32_t line = position / colour_clocks_per_line;
    uint32_t horizontal = position % colour_clocks_per_line;
    if (reg == 0x004) return static_cast<uint16_t>(line >> 8);     // VPOSR: V8
    return static_cast<uint16_t>((line & 0xFF) << 8 | horizontal); // VHPOSR
}

uint16_t read16(void* context, uint32_t address) {
    auto* m = static_cast<machine*>(context);
    if (address - machine_rom_base < machine_rom_size) {
        uint32_t offset = address - machine_rom_base;
        if (offset < machine_rom_interrupt - machine_rom_base ||
            offset >= machine_rom_crash - machine_rom_base) {
            // A fetch at a call's end: stop the run after this instruction.
            if (m->call_end_offset < 0) m->call_end_offset = static_cast<int>(offset);
            m->cpu.end_run = true;
            return rom_nop;
        }
        return offset / 2 < 16 ? rom_code[offset / 2] : rom_nop;
    }
    if (m->amiga && in_custom(address)) {
        uint32_t reg = address & 0x1FE;
        if (reg == 0x004 || reg == 0x006) return beam_register(m, reg);
        return paula_read(&m->paula, reg);
    }
    // Nothing answers here. All ones, a line-F opcode: code that runs off
    // into empty address space ends at once instead of using up its budget.
    return 0xFFFF;
}

uint8_t read8(void* context, uint32_t address) {
    uint16_t word = read16(context, address & ~1u);
    return static_cast<uint8_t>((address & 1) != 0 ? word : word >> 8);
}

void write16(void* context, uint32_t address, uint16_t value) {
    auto* m = static_cast<machine*>(context);
    if (m->amiga && in_custom(address)) paula_write(&m->paula, address & 0x1FE, value);
}

// The custom chips see a byte write as that byte on both halves of the bus.
void write8(void* context, uint32_t address, uint8_t value) {
    write16(context, address & ~1u, static_cast<uint16_t>(value << 8 | value));
}

void raise_interrupt(void* context, int level) {
    auto* m = static_cast<machine*>(context);
    m68k_set_interrupt_level(&m->cpu, level);
}

} // namespace

void machine_init(machine* m, uint32_t rate) {
    m->cpu = m68k_state{};
    m->cpu.bus.context = m;
    m->cpu.bus.fast_ram = m->ram;
    m->cpu.bus.fast_ram_size = machine_ram_size;
    m->cpu.bus.fast_ram_written = m->ram_written;
    m->cpu.bus.read8 = read8;
    m->cpu.bus.read16 = read16;
    m->cpu.bus.write8 = write8;
    m->cpu.bus.write16 = write16;
    paula_reset(&m->paula, m->ram, machine_ram_size, rate);
    m->paula.interrupt = raise_interrupt;
    m->paula.interrupt_context = m;
    m->amiga = false;
    machine_reset(m, false);
}

void machine_reset(machine* m, bool amiga) {
    paula_stop(&m->paula);
    m->amiga = amiga;
    memset(m->ram, 0, machine_ram_size);
    memset(m->ram_written, 1, machine_pages);
    // Error exceptions end the call; interrupts nobody claimed are acknowledged.
    byte_order_put_be32(m->ram + 0, machine_ram_size);
    byte_order_put_be32(m->ram + 4, machine_rom_return);
    for (uint32_t vector = 2; vector < 256; ++vector) {
        bool interrupt = vector >= 24 && vector <= 31;
        byte_order_put_be32(m->ram + 4 * vector,
                            interrupt ? machine_rom_interrupt : machine_rom_crash + 2 * vector);
    }
    m68k_reset(&m->cpu);
    m68k_set_interrupt_level(&m->cpu, m->paula.interrupt_level);
    m68k_set_usp(&m->cpu, machine_ram_size - 0x1000);
    m->call_end_offset = -1;
}

bool machine_load(machine* m, uint32_t address, const uint8_t* data, uint32_t size) {
    if (address > machine_ram_size || size > machine_ram_size - address) return false;
    if (size == 0) return true;
    memcpy(m->ram + address, data, size);
    memset(m->ram_written + address / machine_page_size, 1,
           (address + size - 1) / machine_page_size - address / machine_page_size + 1);
    return true;
}

machine_outcome machine_call(machine* m, uint32_t entry, int64_t budget) {
    m68k_state* cpu = &m->cpu;
    cpu->halted = false;
    cpu->stopped = false;
    m68k_set_sr(cpu, machine_call_sr);
    uint32_t sp = machine_ram_size - 4;
    byte_order_put_be32(m->ram + sp, machine_rom_return);
    m->ram_written[sp / machine_page_size] = 1;
    cpu->a[7] = sp;
    cpu->pc = entry & m68k_address_mask;
    m->call_end_offset = -1;

    m68k_run(cpu, budget);

    machine_outcome outcome;
    const int crash_entry = static_cast<int>(machine_rom_crash - machine_rom_base);
    if (m->call_end_offset >= 0 && m->call_end_offset < crash_entry) {
        outcome = machine_returned;
    } else if (m->call_end_offset >= crash_entry) {
        outcome = machine_crashed;
        m->crash_vector = (m->call_end_offset - crash_entry) / 2;
        // The frame: SR and PC; bus and address errors push 8 bytes more first.
        // In 64 bits: a stack pointer near the top of the address space must
        // not wrap round into RAM.
        uint64_t frame =
            uint64_t{cpu->a[7]} + (m->crash_vector == 2 || m->crash_vector == 3 ? 8 : 0);
        m->crash_pc = frame + 6 <= machine_ram_size
                          ? byte_order_get_be32(m->ram + frame + 2) & m68k_address_mask
                          : 0;
    } else if (cpu->halted) {
        outcome = machine_halted;
    } else if (cpu->stopped) {
        outcome = machine_stopped;
    } else {
        outcome = machine_ran_away;
    }
    cpu->halted = false;
    cpu->stopped = false;
    m->call_end_offset = -1;
    return outcome;
}

void machine_exception_name(int vector, char* out, int capacity) {
    static const char* const names[] = {nullptr,
                                        nullptr,
                                        "bus error",
                                        "address error",
                                        "illegal instruction",
                                        "division by zero",
                                        "CHK",
                                        "TRAPV",
                                        "privilege violation",
                                        "trace",
                                        "line A",
                                        "line F"};
    if (capacity <= 0) return;
    const char* name = vector >= 0 && vector < 12 ? names[vector] : nullptr;
    if (name != nullptr) {
        engine_format(out, static_cast<size_t>(capacity), "%s", name);
    } else if (vector >= 32 && vector < 48) {
        engine_format(out, static_cast<size_t>(capacity), "TRAP #%d", vector - 32);
    } else {
        engine_format(out, static_cast<size_t>(capacity), "exception %d", vector);
    }
}
