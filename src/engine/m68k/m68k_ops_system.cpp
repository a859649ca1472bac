// The status register and the supervisor's instructions: MOVE to and from SR
// and CCR, MOVE USP, RTE, RESET, STOP, NOP.
#include "engine/m68k/m68k_private.h"

namespace {

// MOVE from SR is open to user state on the 68000, and reads before writing.
template <int ToRegister, int ToMemory, int M> void op_move_from_sr(m68k_state* cpu, uint32_t op) {
    uint32_t reg = op & 7;
    if constexpr (M == m68k_mode_dn) {
        m68k_set_d<2>(cpu, reg, cpu->sr);
        cpu->cycles += ToRegister;
    } else {
        uint32_t address = m68k_ea_address<2, M>(cpu, reg);
        m68k_ea_read_at<2, M>(cpu, address);
        m68k_write<2>(cpu, address, cpu->sr);
        cpu->cycles += ToMemory + m68k_ea_cycles<2, M>();
    }
}

template <int Cycles, int M> void op_move_to_ccr(m68k_state* cpu, uint32_t op) {
    m68k_write_ccr(cpu, m68k_ea_read<2, M>(cpu, op & 7));
    cpu->cycles += Cycles + m68k_ea_cycles<2, M>();
}

template <int Cycles, int M> void op_move_to_sr(m68k_state* cpu, uint32_t op) {
    if (!m68k_supervisor(cpu)) {
        m68k_privilege_violation(cpu);
        return;
    }
    m68k_set_sr(cpu, uint16_t(m68k_ea_read<2, M>(cpu, op & 7)));
    cpu->cycles += Cycles + m68k_ea_cycles<2, M>();
}

template <int Cycles> void op_move_usp(m68k_state* cpu, uint32_t op) {
    if (!m68k_supervisor(cpu)) {
        m68k_privilege_violation(cpu);
        return;
    }
    uint32_t reg = op & 7;
    if (op & 8)
        cpu->a[reg] = cpu->usp;
    else
        cpu->usp = cpu->a[reg];
    cpu->cycles += Cycles;
}

template <int Cycles> void op_rte(m68k_state* cpu, uint32_t) {
    if (!m68k_supervisor(cpu)) {
        m68k_privilege_violation(cpu);
        return;
    }
    uint32_t sr = m68k_pop16(cpu);
    uint32_t pc = m68k_pop32(cpu);
    m68k_set_sr(cpu, uint16_t(sr));
    m68k_jump_fault(cpu, pc, cpu->instruction_pc + 2, Cycles);
    cpu->pc = pc;
    cpu->cycles += Cycles;
}

template <int Cycles> void op_reset(m68k_state* cpu, uint32_t) {
    if (!m68k_supervisor(cpu)) {
        m68k_privilege_violation(cpu);
        return;
    }
    if (cpu->bus.reset_devices) cpu->bus.reset_devices(cpu->bus.context);
    cpu->cycles += Cycles;
}

template <int Cycles> void op_stop(m68k_state* cpu, uint32_t) {
    if (!m68k_supervisor(cpu)) {
        m68k_privilege_violation(cpu);
        return;
    }
    m68k_set_sr(cpu, uint16_t(m68k_fetch16(cpu)));
    cpu->stopped = true;
    cpu->cycles += Cycles;
}

template <int Cycles> void op_nop(m68k_state* cpu, uint32_t) {
    cpu->cycles += Cycles;
}

} // namespace

void m68k_fill_system(m68k_table_builder* t) {
    // MOVE from SR: to Dn 6, to memory 8; MOVE to CCR and to SR: 12.
    m68k_fill_ea(t, m68k_op("0100 0000 11.. ...."), m68k_ea_data_alterable,
                 M68K_MODES(op_move_from_sr, 6, 8));
    m68k_fill_ea(t, m68k_op("0100 0100 11.. ...."), m68k_ea_data, M68K_MODES(op_move_to_ccr, 12));
    m68k_fill_ea(t, m68k_op("0100 0110 11.. ...."), m68k_ea_data, M68K_MODES(op_move_to_sr, 12));
    m68k_fill(t, m68k_op("0100 1110 0110 ...."), M68K_HANDLER(op_move_usp<4>));
    m68k_fill(t, m68k_op("0100 1110 0111 0011"), M68K_HANDLER(op_rte<20>));
    m68k_fill(t, m68k_op("0100 1110 0111 0000"), M68K_HANDLER(op_reset<132>));
    m68k_fill(t, m68k_op("0100 1110 0111 0010"), M68K_HANDLER(op_stop<4>));
    m68k_fill(t, m68k_op("0100 1110 0111 0001"), M68K_HANDLER(op_nop<4>));
}
