// The status register and the supervisor's instructions: MOVE to and from SR
// and CCR, MOVE USP, RTE, RESET, STOP, NOP.
#include "engine/m68k/m68k_private.h"

namespace {

// MOVE from SR is open to user state on the 68000, and reads before writing.
template <int M> void op_move_from_sr(m68k_state* cpu, uint32_t op) {
    uint32_t reg = op & 7;
    if constexpr (M == m68k_mode_dn) {
        m68k_set_d<2>(cpu, reg, cpu->sr);
        cpu->cycles += 6;
    } else {
        uint32_t address = m68k_ea_address<2, M>(cpu, reg);
        m68k_ea_read_at<2, M>(cpu, address);
        m68k_write<2>(cpu, address, cpu->sr);
        cpu->cycles += 8 + m68k_ea_cycles<2, M>();
    }
}

template <int M> void op_move_to_ccr(m68k_state* cpu, uint32_t op) {
    m68k_write_ccr(cpu, m68k_ea_read<2, M>(cpu, op & 7));
    cpu->cycles += 12 + m68k_ea_cycles<2, M>();
}

template <int M> void op_move_to_sr(m68k_state* cpu, uint32_t op) {
    if (!m68k_supervisor(cpu)) {
        m68k_privilege_violation(cpu);
        return;
    }
    m68k_set_sr(cpu, uint16_t(m68k_ea_read<2, M>(cpu, op & 7)));
    cpu->cycles += 12 + m68k_ea_cycles<2, M>();
}

void op_move_usp(m68k_state* cpu, uint32_t op) {
    if (!m68k_supervisor(cpu)) {
        m68k_privilege_violation(cpu);
        return;
    }
    uint32_t reg = op & 7;
    if (op & 8)
        cpu->a[reg] = cpu->usp;
    else
        cpu->usp = cpu->a[reg];
    cpu->cycles += 4;
}

void op_rte(m68k_state* cpu, uint32_t) {
    if (!m68k_supervisor(cpu)) {
        m68k_privilege_violation(cpu);
        return;
    }
    uint32_t sr = m68k_pop16(cpu);
    uint32_t pc = m68k_pop32(cpu);
    m68k_set_sr(cpu, uint16_t(sr));
    m68k_jump_fault(cpu, pc, cpu->instruction_pc + 2, 20);
    cpu->pc = pc;
    cpu->cycles += 20;
}

void op_reset(m68k_state* cpu, uint32_t) {
    if (!m68k_supervisor(cpu)) {
        m68k_privilege_violation(cpu);
        return;
    }
    if (cpu->bus.reset_devices) cpu->bus.reset_devices(cpu->bus.context);
    cpu->cycles += 132;
}

void op_stop(m68k_state* cpu, uint32_t) {
    if (!m68k_supervisor(cpu)) {
        m68k_privilege_violation(cpu);
        return;
    }
    m68k_set_sr(cpu, uint16_t(m68k_fetch16(cpu)));
    cpu->stopped = true;
    cpu->cycles += 4;
}

void op_nop(m68k_state* cpu, uint32_t) {
    cpu->cycles += 4;
}

} // namespace

void m68k_fill_system() {
    m68k_fill_modes(0x40C0, m68k_ea_data_alterable, M68K_MODES(op_move_from_sr));
    m68k_fill_modes(0x44C0, m68k_ea_data, M68K_MODES(op_move_to_ccr));
    m68k_fill_modes(0x46C0, m68k_ea_data, M68K_MODES(op_move_to_sr));
    for (uint16_t n = 0; n < 16; ++n) m68k_fill(0x4E60 | n, op_move_usp);
    m68k_fill(0x4E73, op_rte);
    m68k_fill(0x4E70, op_reset);
    m68k_fill(0x4E72, op_stop);
    m68k_fill(0x4E71, op_nop);
}
