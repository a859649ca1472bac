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

// On a data register the bit number is taken modulo 32, on memory (a byte)
// modulo 8. A change to one of Dn's upper 16 bits takes 2 cycles more, and so
// does BTST Dn,#imm beyond what its operand accounts for.
template <int Op, bool Immediate, int ToRegister, int ToMemory, int M>
void op_bit(m68k_state* cpu, uint32_t op) {
    uint32_t number = Immediate ? m68k_fetch16(cpu) : cpu->d[(op >> 9) & 7];
    uint32_t reg = op & 7;
    if constexpr (M == m68k_mode_dn) {
        uint32_t bit = number & 31;
        cpu->d[reg] = bit_apply<Op>(cpu, cpu->d[reg], bit);
        cpu->cycles += ToRegister + (Op != bit_tst && bit >= 16 ? 2 : 0);
    } else if constexpr (Op == bit_tst) {
        uint32_t v = m68k_ea_read<1, M>(cpu, reg);
        bit_apply<Op>(cpu, v, number & 7);
        cpu->cycles += ToMemory + m68k_ea_cycles<1, M>() + (M == m68k_mode_imm ? 2 : 0);
    } else {
        uint32_t address = m68k_ea_address<1, M>(cpu, reg);
        uint32_t v = m68k_read<1>(cpu, address);
        m68k_write<1>(cpu, address, bit_apply<Op>(cpu, v, number & 7));
        cpu->cycles += ToMemory + m68k_ea_cycles<1, M>();
    }
}

// MOVEP: a word or long moved to or from every other byte.
template <int S, bool ToMemory, int Cycles> void op_movep(m68k_state* cpu, uint32_t op) {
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
    cpu->cycles += Cycles;
}

// One operation (its code in the "oo" bits) with the bit number in Dn and
// with it immediate: to Dn, to memory. BTST reads only, so it takes any data
// operand (bar an immediate one beside an immediate bit number).
template <int Op, int DynamicToRegister, int DynamicToMemory, int StaticToRegister,
          int StaticToMemory>
void fill_op(m68k_table_builder* t) {
    constexpr uint16_t dynamic_modes = Op == bit_tst ? m68k_ea_data : m68k_ea_data_alterable;
    constexpr uint16_t static_modes =
        Op == bit_tst ? (m68k_ea_data & ~(1 << m68k_mode_imm)) : m68k_ea_data_alterable;
    m68k_fill_ea(t, m68k_op("0000 ...1 oo.. ....").with('o', Op), dynamic_modes,
                 M68K_MODES(op_bit, Op, false, DynamicToRegister, DynamicToMemory));
    m68k_fill_ea(t, m68k_op("0000 1000 oo.. ....").with('o', Op), static_modes,
                 M68K_MODES(op_bit, Op, true, StaticToRegister, StaticToMemory));
}

} // namespace

void m68k_fill_bits(m68k_table_builder* t) {
    fill_op<bit_tst, 6, 4, 10, 8>(t);
    fill_op<bit_chg, 6, 8, 10, 12>(t);
    fill_op<bit_clr, 8, 8, 12, 12>(t);
    fill_op<bit_set, 6, 8, 10, 12>(t);
    // MOVEP in the bit operations' address-register space.
    m68k_fill(t, m68k_op("0000 ...1 0000 1..."), M68K_HANDLER(op_movep<2, false, 16>));
    m68k_fill(t, m68k_op("0000 ...1 0100 1..."), M68K_HANDLER(op_movep<4, false, 24>));
    m68k_fill(t, m68k_op("0000 ...1 1000 1..."), M68K_HANDLER(op_movep<2, true, 16>));
    m68k_fill(t, m68k_op("0000 ...1 1100 1..."), M68K_HANDLER(op_movep<4, true, 24>));
}
