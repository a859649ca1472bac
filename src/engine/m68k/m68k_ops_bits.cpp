// Single-bit operations (BTST, BCHG, BCLR, BSET with a register or an
// immediate bit number) and MOVEP, which shares their opcode space.
#include "engine/m68k/m68k_private.h"

namespace {

enum { bit_tst, bit_chg, bit_clr, bit_set };

template <int Op> M68K_INLINE uint32_t bit_apply(m68k_state* cpu, uint32_t v, uint32_t bit) {
    uint32_t m = 1u << bit;
    cpu->sr = uint16_t((cpu->sr & ~m68k_sr_z) | ((v & m) ? 0 : m68k_sr_z));
    if constexpr (Op == bit_chg)
        return v ^ m;
    else if constexpr (Op == bit_clr)
        return v & ~m;
    else if constexpr (Op == bit_set)
        return v | m;
    else
        return v;
}

// On a data register the bit number is taken modulo 32, on memory (a byte) modulo 8.
template <int Op, bool Immediate, int M> void op_bit(m68k_state* cpu, uint32_t op) {
    uint32_t number = Immediate ? m68k_fetch16(cpu) : cpu->d[(op >> 9) & 7];
    uint32_t reg = op & 7;
    if constexpr (M == m68k_mode_dn) {
        uint32_t bit = number & 31;
        cpu->d[reg] = bit_apply<Op>(cpu, cpu->d[reg], bit);
        int cycles = Op == bit_tst ? 6 : Op == bit_clr ? 8 : 6;
        if (Op != bit_tst && bit >= 16) cycles += 2;
        cpu->cycles += cycles + (Immediate ? 4 : 0);
    } else if constexpr (Op == bit_tst) {
        uint32_t v = m68k_ea_read<1, M>(cpu, reg);
        bit_apply<Op>(cpu, v, number & 7);
        // BTST Dn,#imm spends two cycles more than its operand accounts for.
        cpu->cycles += (Immediate ? 8 : 4) + m68k_ea_cycles<1, M>() + (M == m68k_mode_imm ? 2 : 0);
    } else {
        uint32_t address = m68k_ea_address<1, M>(cpu, reg);
        uint32_t v = m68k_read<1>(cpu, address);
        m68k_write<1>(cpu, address, bit_apply<Op>(cpu, v, number & 7));
        cpu->cycles += (Immediate ? 12 : 8) + m68k_ea_cycles<1, M>();
    }
}

// MOVEP: a word or long moved to or from every other byte.
template <int S, bool ToMemory> void op_movep(m68k_state* cpu, uint32_t op) {
    uint32_t address = cpu->a[op & 7] + m68k_sext<2>(m68k_fetch16(cpu));
    uint32_t n = (op >> 9) & 7;
    if constexpr (ToMemory) {
        uint32_t v = cpu->d[n];
        for (int i = S - 1; i >= 0; --i, address += 2) m68k_write<1>(cpu, address, v >> (8 * i));
    } else {
        uint32_t v = 0;
        for (int i = 0; i < S; ++i, address += 2) v = v << 8 | m68k_read<1>(cpu, address);
        m68k_set_d<S>(cpu, n, v);
    }
    cpu->cycles += S == 4 ? 24 : 16;
}

template <int Op> void fill_op() {
    uint16_t dynamic_modes = Op == bit_tst ? m68k_ea_data : m68k_ea_data_alterable;
    uint16_t static_modes =
        Op == bit_tst ? (m68k_ea_data & ~(1 << m68k_mode_imm)) : m68k_ea_data_alterable;
    for (uint16_t n = 0; n < 8; ++n)
        m68k_fill_modes(uint16_t(0x0100 | n << 9 | Op << 6), dynamic_modes,
                        M68K_MODES(op_bit, Op, false));
    m68k_fill_modes(uint16_t(0x0800 | Op << 6), static_modes, M68K_MODES(op_bit, Op, true));
}

} // namespace

void m68k_fill_bits() {
    fill_op<bit_tst>();
    fill_op<bit_chg>();
    fill_op<bit_clr>();
    fill_op<bit_set>();
    for (uint16_t n = 0; n < 8; ++n) {
        for (uint16_t r = 0; r < 8; ++r) {
            uint16_t base = uint16_t(0x0108 | n << 9 | r);
            m68k_fill(base | 0x00, op_movep<2, false>);
            m68k_fill(base | 0x40, op_movep<4, false>);
            m68k_fill(base | 0x80, op_movep<2, true>);
            m68k_fill(base | 0xC0, op_movep<4, true>);
        }
    }
}
