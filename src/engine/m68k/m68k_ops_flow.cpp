// Program flow: Bcc, BRA, BSR, DBcc, Scc, JMP, JSR, RTS, RTR, and the traps
// (TRAP, TRAPV, CHK).
#include "engine/m68k/m68k_private.h"

namespace {

// A change of PC. The PC in the frame of an odd target is the one the
// instruction's microcode holds at that point, given here by each caller.
M68K_INLINE void jump(m68k_state* cpu, uint32_t target, uint32_t pushed_pc, int taken_cycles) {
    m68k_jump_fault(cpu, target, pushed_pc, taken_cycles);
    cpu->pc = target;
}

// Bcc/BRA with an 8-bit displacement, or a 16-bit one when that is zero.
template <bool Word> void op_bcc(m68k_state* cpu, uint32_t op) {
    uint32_t base = cpu->pc;
    if (!m68k_condition(cpu->sr, op >> 8)) {
        if (Word) cpu->pc += 2;
        cpu->cycles += Word ? 12 : 8;
        return;
    }
    uint32_t displacement = Word ? m68k_sext<2>(m68k_fetch16(cpu)) : m68k_sext<1>(op);
    jump(cpu, base + displacement, base, 10);
    cpu->cycles += 10;
}

template <bool Word> void op_bsr(m68k_state* cpu, uint32_t op) {
    uint32_t base = cpu->pc;
    uint32_t displacement = Word ? m68k_sext<2>(m68k_fetch16(cpu)) : m68k_sext<1>(op);
    m68k_push32(cpu, cpu->pc);
    jump(cpu, base + displacement, base + displacement, 18);
    cpu->cycles += 18;
}

void op_dbcc(m68k_state* cpu, uint32_t op) {
    uint32_t base = cpu->pc;
    uint32_t displacement = m68k_sext<2>(m68k_fetch16(cpu));
    if (m68k_condition(cpu->sr, op >> 8)) {
        cpu->cycles += 12;
        return;
    }
    uint32_t n = op & 7;
    uint32_t count = (cpu->d[n] - 1) & 0xFFFF;
    if (count == 0xFFFF) {
        m68k_set_d<2>(cpu, n, count);
        cpu->cycles += 14;
        return;
    }
    // An odd target faults before the counter is written back.
    m68k_jump_fault(cpu, base + displacement, cpu->pc, 10);
    m68k_set_d<2>(cpu, n, count);
    cpu->pc = base + displacement;
    cpu->cycles += 10;
}

// Scc reads its destination before writing it, as the 68000 does.
template <int M> void op_scc(m68k_state* cpu, uint32_t op) {
    bool set = m68k_condition(cpu->sr, op >> 8);
    uint32_t v = set ? 0xFF : 0x00;
    uint32_t reg = op & 7;
    if constexpr (M == m68k_mode_dn) {
        m68k_set_d<1>(cpu, reg, v);
        cpu->cycles += set ? 6 : 4;
    } else {
        uint32_t address = m68k_ea_address<1, M>(cpu, reg);
        m68k_read<1>(cpu, address);
        m68k_write<1>(cpu, address, v);
        cpu->cycles += 8 + m68k_ea_cycles<1, M>();
    }
}

template <int M> void op_jmp(m68k_state* cpu, uint32_t op) {
    constexpr int cycles[m68k_mode_count] = {0, 0, 8, 0, 0, 10, 14, 10, 12, 10, 14, 0};
    uint32_t target = m68k_ea_address<4, M>(cpu, op & 7);
    jump(cpu, target, cpu->instruction_pc + 2, cycles[M]);
    cpu->cycles += cycles[M];
}

template <int M> void op_jsr(m68k_state* cpu, uint32_t op) {
    uint32_t target = m68k_ea_address<4, M>(cpu, op & 7);
    // An odd target faults before the return address is pushed, as a JMP would.
    constexpr int jmp_cycles[m68k_mode_count] = {0, 0, 8, 0, 0, 10, 14, 10, 12, 10, 14, 0};
    m68k_jump_fault(cpu, target, cpu->pc, jmp_cycles[M]);
    m68k_push32(cpu, cpu->pc);
    cpu->pc = target;
    constexpr int cycles[m68k_mode_count] = {0, 0, 16, 0, 0, 18, 22, 18, 20, 18, 22, 0};
    cpu->cycles += cycles[M];
}

void op_rts(m68k_state* cpu, uint32_t) {
    jump(cpu, m68k_pop32(cpu), cpu->instruction_pc + 2, 16);
    cpu->cycles += 16;
}

void op_rtr(m68k_state* cpu, uint32_t) {
    uint32_t ccr = m68k_pop16(cpu);
    m68k_write_ccr(cpu, ccr);
    jump(cpu, m68k_pop32(cpu), cpu->instruction_pc + 2, 20);
    cpu->cycles += 20;
}

void op_trap(m68k_state* cpu, uint32_t op) {
    m68k_exception(cpu, m68k_vector_trap + int(op & 15), cpu->pc);
    cpu->cycles += 34;
}

void op_trapv(m68k_state* cpu, uint32_t) {
    if (cpu->sr & m68k_sr_v) {
        m68k_exception(cpu, m68k_vector_trapv, cpu->pc);
        cpu->cycles += 34;
    } else {
        cpu->cycles += 4;
    }
}

// CHK <ea>,Dn: traps when Dn (a word) is negative or above the bound. Z, V
// and C, undefined in the manual, come out as the chip leaves them.
template <int M> void op_chk(m68k_state* cpu, uint32_t op) {
    int32_t bound = int16_t(m68k_ea_read<2, M>(cpu, op & 7));
    int32_t v = int16_t(cpu->d[(op >> 9) & 7]);
    cpu->cycles += 10 + m68k_ea_cycles<2, M>();
    uint16_t flags = (v == 0 ? m68k_sr_z : 0) | (v < 0 ? m68k_sr_n : 0);
    cpu->sr = uint16_t((cpu->sr & ~m68k_nzvc_bits) | flags);
    if (v >= 0 && v <= bound) return;
    m68k_exception(cpu, m68k_vector_chk, cpu->pc);
    // A negative Dn takes two cycles more unless the wrapped Dn - bound is positive.
    cpu->cycles += v < 0 && int16_t(v - bound) <= 0 ? 30 : 28;
}

} // namespace

void m68k_fill_flow() {
    for (uint16_t cc = 0; cc < 16; ++cc) {
        uint16_t base = uint16_t(0x6000 | cc << 8);
        for (uint16_t d = 1; d < 256; ++d)
            m68k_fill(base | d, cc == 1 ? op_bsr<false> : op_bcc<false>);
        m68k_fill(base, cc == 1 ? op_bsr<true> : op_bcc<true>);
        m68k_fill_modes(uint16_t(0x50C0 | cc << 8), m68k_ea_data_alterable, M68K_MODES(op_scc));
        for (uint16_t n = 0; n < 8; ++n) m68k_fill(0x50C8 | cc << 8 | n, op_dbcc);
    }
    m68k_fill_modes(0x4EC0, m68k_ea_control, M68K_MODES(op_jmp));
    m68k_fill_modes(0x4E80, m68k_ea_control, M68K_MODES(op_jsr));
    m68k_fill(0x4E75, op_rts);
    m68k_fill(0x4E77, op_rtr);
    m68k_fill(0x4E76, op_trapv);
    for (uint16_t n = 0; n < 16; ++n) m68k_fill(0x4E40 | n, op_trap);
    for (uint16_t n = 0; n < 8; ++n)
        m68k_fill_modes(uint16_t(0x4180 | n << 9), m68k_ea_data, M68K_MODES(op_chk));
}
