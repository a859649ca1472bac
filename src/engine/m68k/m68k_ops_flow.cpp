// Program flow: Bcc, BRA, BSR, DBcc, Scc, JMP, JSR, RTS, RTR, and the traps
// (TRAP, TRAPV, CHK).
#include "engine/m68k/m68k_private.h"

#include <utility>

namespace {

// A change of PC. The PC in the frame of an odd target is the one the
// instruction's microcode holds at that point, given here by each caller.
M68K_INLINE void jump(m68k_state* cpu, uint32_t target, uint32_t pushed_pc, int taken_cycles) {
    m68k_jump_fault(cpu, target, pushed_pc, taken_cycles);
    cpu->pc = target;
}

// Bcc/BRA with an 8-bit displacement, or a 16-bit one when that is zero.
// The condition is the handler's own, so that testing it is a few
// instructions rather than a jump through a table.
template <uint32_t Condition, bool Word, int Taken, int NotTaken>
void op_bcc(m68k_state* cpu, uint32_t op) {
    uint32_t base = cpu->pc;
    if (!m68k_condition(cpu->sr, Condition)) {
        if (Word) cpu->pc += 2;
        cpu->cycles += NotTaken;
        return;
    }
    uint32_t displacement = Word ? m68k_sext<2>(m68k_fetch16(cpu)) : m68k_sext<1>(op);
    jump(cpu, base + displacement, base, Taken);
    cpu->cycles += Taken;
}

template <bool Word, int Cycles> void op_bsr(m68k_state* cpu, uint32_t op) {
    uint32_t base = cpu->pc;
    uint32_t displacement = Word ? m68k_sext<2>(m68k_fetch16(cpu)) : m68k_sext<1>(op);
    m68k_push32(cpu, cpu->pc);
    jump(cpu, base + displacement, base + displacement, Cycles);
    cpu->cycles += Cycles;
}

template <uint32_t Condition, int ConditionTrue, int CountExpired, int Taken>
void op_dbcc(m68k_state* cpu, uint32_t op) {
    uint32_t base = cpu->pc;
    uint32_t displacement = m68k_sext<2>(m68k_fetch16(cpu));
    if (m68k_condition(cpu->sr, Condition)) {
        cpu->cycles += ConditionTrue;
        return;
    }
    uint32_t n = op & 7;
    uint32_t count = (cpu->d[n] - 1) & 0xFFFF;
    if (count == 0xFFFF) {
        m68k_set_d<2>(cpu, n, count);
        cpu->cycles += CountExpired;
        return;
    }
    // An odd target faults before the counter is written back.
    m68k_jump_fault(cpu, base + displacement, cpu->pc, Taken);
    m68k_set_d<2>(cpu, n, count);
    cpu->pc = base + displacement;
    cpu->cycles += Taken;
}

// Scc reads its destination before writing it, as the 68000 does.
template <int SetRegister, int ClearRegister, int ToMemory, int M>
void op_scc(m68k_state* cpu, uint32_t op) {
    bool set = m68k_condition(cpu->sr, op >> 8);
    uint32_t v = set ? 0xFF : 0x00;
    uint32_t reg = op & 7;
    if constexpr (M == m68k_mode_dn) {
        m68k_set_d<1>(cpu, reg, v);
        cpu->cycles += set ? SetRegister : ClearRegister;
    } else {
        uint32_t address = m68k_ea_address<1, M>(cpu, reg);
        m68k_read<1>(cpu, address);
        m68k_write<1>(cpu, address, v);
        cpu->cycles += ToMemory + m68k_ea_cycles<1, M>();
    }
}

template <m68k_mode_cycles Cycles, int M> void op_jmp(m68k_state* cpu, uint32_t op) {
    uint32_t target = m68k_ea_address<4, M>(cpu, op & 7);
    jump(cpu, target, cpu->instruction_pc + 2, Cycles[M]);
    cpu->cycles += Cycles[M];
}

// An odd target faults before the return address is pushed, after the time
// a JMP there would have taken.
template <m68k_mode_cycles Cycles, m68k_mode_cycles JumpCycles, int M>
void op_jsr(m68k_state* cpu, uint32_t op) {
    uint32_t target = m68k_ea_address<4, M>(cpu, op & 7);
    m68k_jump_fault(cpu, target, cpu->pc, JumpCycles[M]);
    m68k_push32(cpu, cpu->pc);
    cpu->pc = target;
    cpu->cycles += Cycles[M];
}

template <int Cycles> void op_rts(m68k_state* cpu, uint32_t) {
    jump(cpu, m68k_pop32(cpu), cpu->instruction_pc + 2, Cycles);
    cpu->cycles += Cycles;
}

template <int Cycles> void op_rtr(m68k_state* cpu, uint32_t) {
    uint32_t ccr = m68k_pop16(cpu);
    m68k_write_ccr(cpu, ccr);
    jump(cpu, m68k_pop32(cpu), cpu->instruction_pc + 2, Cycles);
    cpu->cycles += Cycles;
}

template <int Cycles> void op_trap(m68k_state* cpu, uint32_t op) {
    m68k_exception(cpu, m68k_vector_trap + int(op & 15), cpu->pc);
    cpu->cycles += Cycles;
}

template <int Taken, int NotTaken> void op_trapv(m68k_state* cpu, uint32_t) {
    if (cpu->sr & m68k_sr_v) {
        m68k_exception(cpu, m68k_vector_trapv, cpu->pc);
        cpu->cycles += Taken;
    } else {
        cpu->cycles += NotTaken;
    }
}

// CHK <ea>,Dn: traps when Dn (a word) is negative or above the bound. Z, V
// and C, undefined in the manual, come out as the chip leaves them. A
// negative Dn takes 2 cycles more to trap unless the wrapped Dn - bound is
// positive.
template <int Cycles, int Trap, int M> void op_chk(m68k_state* cpu, uint32_t op) {
    int32_t bound = int16_t(m68k_ea_read<2, M>(cpu, op & 7));
    int32_t v = int16_t(cpu->d[(op >> 9) & 7]);
    cpu->cycles += Cycles + m68k_ea_cycles<2, M>();
    uint16_t flags = (v == 0 ? m68k_sr_z : 0) | (v < 0 ? m68k_sr_n : 0);
    cpu->sr = uint16_t((cpu->sr & ~m68k_nzvc_bits) | flags);
    if (v >= 0 && v <= bound) return;
    m68k_exception(cpu, m68k_vector_chk, cpu->pc);
    cpu->cycles += Trap + (v < 0 && int16_t(v - bound) <= 0 ? 2 : 0);
}

// Bcc and BRA: 10 taken; not taken 8 with an 8-bit displacement, 12 with a
// 16-bit one (a zero displacement byte). "Branch never" is BSR: 18. DBcc: 12
// when the condition holds, 14 when the count runs out, 10 looping.
template <uint32_t Condition> void fill_condition(m68k_table_builder* t) {
    constexpr m68k_encoding word_displacement = m68k_op("0110 .... 0000 0000");
    constexpr bool bsr = Condition == 1;
    m68k_fill_except(t, m68k_op("0110 cccc .... ....").with('c', Condition), word_displacement,
                     bsr ? M68K_HANDLER(op_bsr<false, 18>)
                         : M68K_HANDLER(op_bcc<Condition, false, 10, 8>));
    m68k_fill(t, m68k_op("0110 cccc 0000 0000").with('c', Condition),
              bsr ? M68K_HANDLER(op_bsr<true, 18>) : M68K_HANDLER(op_bcc<Condition, true, 10, 12>));
    m68k_fill(t, m68k_op("0101 cccc 1100 1...").with('c', Condition),
              M68K_HANDLER(op_dbcc<Condition, 12, 14, 10>));
}

template <uint32_t... Conditions>
void fill_conditions(m68k_table_builder* t, std::integer_sequence<uint32_t, Conditions...>) {
    (fill_condition<Conditions>(t), ...);
}

} // namespace

void m68k_fill_flow(m68k_table_builder* t) {
    fill_conditions(t, std::make_integer_sequence<uint32_t, 16>{});
    // Scc: to Dn 6 set, 4 clear; to memory 8.
    m68k_fill_ea(t, m68k_op("0101 .... 11.. ...."), m68k_ea_data_alterable,
                 M68K_MODES(op_scc, 6, 4, 8));
    // JMP and JSR: the whole time, by mode.
    constexpr m68k_mode_cycles jmp{
        .ai = 8, .di = 10, .ix = 14, .aw = 10, .al = 12, .pcdi = 10, .pcix = 14};
    constexpr m68k_mode_cycles jsr{
        .ai = 16, .di = 18, .ix = 22, .aw = 18, .al = 20, .pcdi = 18, .pcix = 22};
    m68k_fill_ea(t, m68k_op("0100 1110 11.. ...."), m68k_ea_control, M68K_MODES(op_jmp, jmp));
    m68k_fill_ea(t, m68k_op("0100 1110 10.. ...."), m68k_ea_control, M68K_MODES(op_jsr, jsr, jmp));
    m68k_fill(t, m68k_op("0100 1110 0111 0101"), M68K_HANDLER(op_rts<16>));
    m68k_fill(t, m68k_op("0100 1110 0111 0111"), M68K_HANDLER(op_rtr<20>));
    // TRAP enters its exception as any other does; TRAPV too, or takes 4.
    m68k_fill(t, m68k_op("0100 1110 0100 ...."), M68K_HANDLER(op_trap<m68k_exception_cycles>));
    m68k_fill(t, m68k_op("0100 1110 0111 0110"), M68K_HANDLER(op_trapv<m68k_exception_cycles, 4>));
    // CHK: 10, and 28 more to trap.
    m68k_fill_ea(t, m68k_op("0100 ...1 10.. ...."), m68k_ea_data, M68K_MODES(op_chk, 10, 28));
}
