// Shifts and rotates: ASL/ASR, LSL/LSR, ROXL/ROXR, ROL/ROR, on registers by an
// immediate count or a register count, and on memory words by one.
#include "engine/m68k/m68k_private.h"

namespace {

enum { shift_as, shift_ls, shift_rox, shift_ro };

// Shifts `v` (size S) by `count` (0-63) and sets the flags as the 68000 does.
template <int S, int Type, bool Left>
M68K_INLINE uint32_t shift(m68k_state* cpu, uint32_t v, uint32_t count) {
    constexpr uint32_t bits = S * 8;
    constexpr uint32_t mask = m68k_mask<S>;
    constexpr uint32_t msb = m68k_msb<S>;
    v &= mask;
    uint16_t sr = cpu->sr;
    uint32_t r = v;
    bool carry = false, overflow = false;
    bool x = sr & m68k_sr_x;
    if (count == 0) {
        // Nothing moves: C is cleared, except that ROX copies X into it.
        if constexpr (Type == shift_rox) carry = x;
    } else if constexpr (Type == shift_as || Type == shift_ls) {
        if constexpr (Left) {
            if (count < bits) {
                carry = (v >> (bits - count)) & 1;
                r = (v << count) & mask;
            } else {
                carry = count == bits ? v & 1 : false;
                r = 0;
            }
            if constexpr (Type == shift_as) {
                // V: the sign bit changed at some point during the shift.
                if (count < bits) {
                    uint32_t span = (mask << (bits - 1 - count)) & mask;
                    uint32_t top = v & span;
                    overflow = top != 0 && top != span;
                } else {
                    overflow = v != 0;
                }
            }
        } else {
            bool negative = Type == shift_as && (v & msb);
            if (count < bits) {
                carry = (v >> (count - 1)) & 1;
                r = v >> count;
                if (negative) r |= (mask << (bits - count)) & mask;
            } else {
                carry = Type == shift_as ? negative : (count == bits ? (v & msb) != 0 : false);
                r = negative ? mask : 0;
            }
        }
        x = carry;
    } else if constexpr (Type == shift_ro) {
        uint32_t n = count % bits;
        if (n)
            r = Left ? ((v << n) | (v >> (bits - n))) & mask
                     : ((v >> n) | (v << (bits - n))) & mask;
        carry = Left ? (r & 1) : (r & msb) != 0;
    } else {
        // Through X: a rotation of bits + 1 positions.
        uint32_t n = count % (bits + 1);
        for (uint32_t i = 0; i < n; ++i) {
            if constexpr (Left) {
                bool out = r & msb;
                r = ((r << 1) | (x ? 1 : 0)) & mask;
                x = out;
            } else {
                bool out = r & 1;
                r = (r >> 1) | (x ? msb : 0);
                x = out;
            }
        }
        carry = x;
    }
    // x still holds the old X wherever the operation leaves it alone.
    uint32_t flags = m68k_flags_nz<S>(r) | (carry ? m68k_sr_c : 0) | (overflow ? m68k_sr_v : 0) |
                     (x ? m68k_sr_x : 0);
    cpu->sr = uint16_t((sr & ~m68k_ccr_bits) | flags);
    return r;
}

// Register forms: count 1-8 in the opcode, or Dn modulo 64; `PerShift` for
// each position shifted.
template <int S, int Type, bool Left, bool CountInRegister, int Cycles, int PerShift>
void op_shift_reg(m68k_state* cpu, uint32_t op) {
    uint32_t c = (op >> 9) & 7;
    uint32_t count = CountInRegister ? cpu->d[c] & 63 : (c ? c : 8);
    uint32_t n = op & 7;
    m68k_set_d<S>(cpu, n, shift<S, Type, Left>(cpu, cpu->d[n], count));
    cpu->cycles += Cycles + PerShift * int(count);
}

template <int Type, bool Left, int Cycles, int M> void op_shift_mem(m68k_state* cpu, uint32_t op) {
    uint32_t address = m68k_ea_address<2, M>(cpu, op & 7);
    uint32_t v = m68k_ea_read_at<2, M>(cpu, address);
    m68k_write<2>(cpu, address, shift<2, Type, Left>(cpu, v, 1));
    cpu->cycles += Cycles + m68k_ea_cycles<2, M>();
}

// One shift or rotate: its type goes in the "tt" bits, its direction in "d".
// On a register, 6 (byte, word) or 8 (long) and 2 a position, the count in the
// opcode (1-8) or in Dn; on a memory word, by one, 8.
template <int S, int Type, bool Left> void fill_register(m68k_table_builder* t, uint32_t size) {
    constexpr int cycles = m68k_by_size<S>(6, 8);
    const m68k_encoding e = m68k_op("1110 ...d ssit t...").with('t', Type).with('d', Left);
    m68k_fill(t, e.with('s', size).with('i', 0),
              M68K_HANDLER(op_shift_reg<S, Type, Left, false, cycles, 2>));
    m68k_fill(t, e.with('s', size).with('i', 1),
              M68K_HANDLER(op_shift_reg<S, Type, Left, true, cycles, 2>));
}

template <int Type, bool Left> void fill_type(m68k_table_builder* t) {
    fill_register<1, Type, Left>(t, 0b00);
    fill_register<2, Type, Left>(t, 0b01);
    fill_register<4, Type, Left>(t, 0b10);
    m68k_fill_ea(t, m68k_op("1110 0ttd 11.. ....").with('t', Type).with('d', Left),
                 m68k_ea_memory_alterable, M68K_MODES(op_shift_mem, Type, Left, 8));
}

} // namespace

void m68k_fill_shift(m68k_table_builder* t) {
    fill_type<shift_as, false>(t);
    fill_type<shift_as, true>(t);
    fill_type<shift_ls, false>(t);
    fill_type<shift_ls, true>(t);
    fill_type<shift_rox, false>(t);
    fill_type<shift_rox, true>(t);
    fill_type<shift_ro, false>(t);
    fill_type<shift_ro, true>(t);
}
