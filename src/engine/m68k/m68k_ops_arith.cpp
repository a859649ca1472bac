// Integer arithmetic: ADD, SUB, CMP and their A/I/Q/X forms, NEG, NEGX, CLR,
// TST, EXT, MULU/MULS, DIVU/DIVS and the BCD instructions.
#include "engine/m68k/m68k_private.h"

namespace {

enum { alu_add, alu_sub, alu_cmp };

#if M68K_HOST_FLAGS
#define M68K_HOST_ALU(op)                                                                          \
    asm(op "\n\tlahf\n\tseto %[v]" : [r] "+q"(r), [f] "=&a"(f), [v] "=&q"(v) : [s] "q"(s) : "cc")

// r = d + s or d - s in the low S bytes; its C, V, Z and N (and X) as the
// CCR's bits in `flags`.
template <int S, bool Sub, bool WithX>
M68K_INLINE uint32_t host_alu(uint32_t s, uint32_t d, uint32_t& flags) {
    uint32_t r = d, f;
    uint8_t v;
    if constexpr (S == 1) {
        if constexpr (Sub)
            M68K_HOST_ALU("subb %b[s], %b[r]");
        else
            M68K_HOST_ALU("addb %b[s], %b[r]");
    } else if constexpr (S == 2) {
        if constexpr (Sub)
            M68K_HOST_ALU("subw %w[s], %w[r]");
        else
            M68K_HOST_ALU("addw %w[s], %w[r]");
    } else {
        if constexpr (Sub)
            M68K_HOST_ALU("subl %k[s], %k[r]");
        else
            M68K_HOST_ALU("addl %k[s], %k[r]");
    }
    flags = uint32_t((WithX ? m68k_host_flags_x : m68k_host_flags_nzc).of[(f >> 8) & 0xFF]) |
            uint32_t(v) << 1;
    return r & m68k_mask<S>;
}
#undef M68K_HOST_ALU
#endif

// s and d within the size. The flags come straight from the wide result, a
// bit each, which costs half the instructions of testing the sign bits.
template <int S, int Op> M68K_INLINE uint32_t alu(m68k_state* cpu, uint32_t s, uint32_t d) {
#if M68K_HOST_FLAGS
    uint32_t flags;
    const uint32_t result = host_alu<S, Op != alu_add, Op != alu_cmp>(s, d, flags);
    if constexpr (Op == alu_cmp)
        cpu->sr = uint16_t((cpu->sr & ~m68k_nzvc_bits) | flags);
    else
        cpu->sr = uint16_t((cpu->sr & ~m68k_ccr_bits) | flags);
    return result;
#else
    constexpr int top = 8 * S - 1;
    uint32_t r, carry, overflow;
    if constexpr (Op == alu_add) {
        if constexpr (S == 4) {
            r = d + s;
            carry = r < s;
        } else {
            const uint32_t wide = d + s;
            r = wide & m68k_mask<S>;
            carry = wide >> (8 * S);
        }
        overflow = ((s ^ r) & (d ^ r)) >> top;
    } else {
        if constexpr (S == 4) {
            r = d - s;
            carry = s > d;
        } else {
            const uint32_t wide = d - s;
            r = wide & m68k_mask<S>;
            carry = wide >> 31;
        }
        overflow = ((s ^ d) & (r ^ d)) >> top;
    }
    const uint32_t flags = carry | overflow << 1 | uint32_t(r == 0) << 2 | (r >> top) << 3;
    if constexpr (Op == alu_cmp)
        cpu->sr = uint16_t((cpu->sr & ~m68k_nzvc_bits) | flags);
    else
        cpu->sr = uint16_t((cpu->sr & ~m68k_ccr_bits) | flags | carry << 4);
    return r;
#endif
}

constexpr bool is_register_or_immediate(int m) {
    return m == m68k_mode_dn || m == m68k_mode_an || m == m68k_mode_imm;
}

// ADD/SUB/CMP <ea>,Dn; a source in a register or immediate may cost more.
template <int S, int Op, int Cycles, int FromRegister, int M>
void op_alu_ea_dn(m68k_state* cpu, uint32_t op) {
    uint32_t s = m68k_ea_read<S, M>(cpu, op & 7);
    uint32_t n = (op >> 9) & 7;
    uint32_t r = alu<S, Op>(cpu, s, cpu->d[n] & m68k_mask<S>);
    if constexpr (Op != alu_cmp) m68k_set_d<S>(cpu, n, r);
    cpu->cycles += (is_register_or_immediate(M) ? FromRegister : Cycles) + m68k_ea_cycles<S, M>();
}

// ADD/SUB Dn,<ea> (memory)
template <int S, int Op, int Cycles, int M> void op_alu_dn_ea(m68k_state* cpu, uint32_t op) {
    uint32_t s = cpu->d[(op >> 9) & 7] & m68k_mask<S>;
    uint32_t address = m68k_ea_address<S, M>(cpu, op & 7);
    uint32_t d = m68k_ea_read_at<S, M>(cpu, address);
    m68k_write<S>(cpu, address, alu<S, Op>(cpu, s, d));
    cpu->cycles += Cycles + m68k_ea_cycles<S, M>();
}

// ADDI/SUBI/CMPI #,<ea>
template <int S, int Op, int ToRegister, int ToMemory, int M>
void op_alu_imm(m68k_state* cpu, uint32_t op) {
    uint32_t s = S == 4 ? m68k_fetch32(cpu) : m68k_fetch16(cpu) & m68k_mask<S>;
    if constexpr (M == m68k_mode_dn) {
        uint32_t n = op & 7;
        uint32_t r = alu<S, Op>(cpu, s, cpu->d[n] & m68k_mask<S>);
        if constexpr (Op != alu_cmp) m68k_set_d<S>(cpu, n, r);
        cpu->cycles += ToRegister;
    } else {
        uint32_t address = m68k_ea_address<S, M>(cpu, op & 7);
        uint32_t d = m68k_ea_read_at<S, M>(cpu, address);
        uint32_t r = alu<S, Op>(cpu, s, d);
        if constexpr (Op != alu_cmp) m68k_write<S>(cpu, address, r);
        cpu->cycles += ToMemory + m68k_ea_cycles<S, M>();
    }
}

// ADDQ/SUBQ #,<ea>; on an address register the whole register, without flags.
template <int S, int Op, int ToData, int ToAddress, int ToMemory, int M>
void op_quick(m68k_state* cpu, uint32_t op) {
    uint32_t s = ((op >> 9) - 1) % 8 + 1;
    uint32_t reg = op & 7;
    if constexpr (M == m68k_mode_an) {
        cpu->a[reg] = Op == alu_add ? cpu->a[reg] + s : cpu->a[reg] - s;
        cpu->cycles += ToAddress;
    } else if constexpr (M == m68k_mode_dn) {
        m68k_set_d<S>(cpu, reg, alu<S, Op>(cpu, s, cpu->d[reg] & m68k_mask<S>));
        cpu->cycles += ToData;
    } else {
        uint32_t address = m68k_ea_address<S, M>(cpu, reg);
        uint32_t d = m68k_ea_read_at<S, M>(cpu, address);
        m68k_write<S>(cpu, address, alu<S, Op>(cpu, s, d));
        cpu->cycles += ToMemory + m68k_ea_cycles<S, M>();
    }
}

// ADDA/SUBA/CMPA <ea>,An: the source sign-extended, the whole register.
template <int S, int Op, int Cycles, int FromRegister, int M>
void op_alu_an(m68k_state* cpu, uint32_t op) {
    uint32_t s = m68k_sext<S>(m68k_ea_read<S, M>(cpu, op & 7));
    uint32_t n = (op >> 9) & 7;
    if constexpr (Op == alu_add) {
        cpu->a[n] += s;
    } else if constexpr (Op == alu_sub) {
        cpu->a[n] -= s;
    } else {
        alu<4, alu_cmp>(cpu, s, cpu->a[n]);
    }
    cpu->cycles += (is_register_or_immediate(M) ? FromRegister : Cycles) + m68k_ea_cycles<S, M>();
}

// ADDX/SUBX and NEGX: Z only ever cleared, X taken in.
template <int S, int Op> M68K_INLINE uint32_t alu_x(m68k_state* cpu, uint32_t s, uint32_t d) {
    uint32_t x = (cpu->sr & m68k_sr_x) ? 1 : 0;
    uint32_t r, flags;
    if constexpr (Op == alu_add) {
        r = (d + s + x) & m68k_mask<S>;
        flags = m68k_add_flags<S>(s, d, r);
    } else {
        r = (d - s - x) & m68k_mask<S>;
        flags = m68k_sub_flags<S>(s, d, r);
    }
    flags |= r & m68k_msb<S> ? m68k_sr_n : 0;
    uint16_t z = r == 0 ? (cpu->sr & m68k_sr_z) : 0;
    cpu->sr = uint16_t((cpu->sr & ~m68k_ccr_bits) | flags | z);
    return r;
}

template <int S, int Op, int Cycles> void op_addx_reg(m68k_state* cpu, uint32_t op) {
    uint32_t x = (op >> 9) & 7, y = op & 7;
    m68k_set_d<S>(cpu, x, alu_x<S, Op>(cpu, cpu->d[y] & m68k_mask<S>, cpu->d[x] & m68k_mask<S>));
    cpu->cycles += Cycles;
}

// -(An) operand of ADDX/SUBX. A long one is read low word first, so an odd
// An faults at An - 2 before An moves. `done` counts the clock cycles of the
// operand already read.
template <int S, int Done> M68K_INLINE uint32_t addx_read(m68k_state* cpu, uint32_t reg) {
    if (S == 4 && (cpu->a[reg] & 1))
        m68k_address_error(cpu, cpu->a[reg] - 2, m68k_access_read | m68k_access_data, cpu->pc + 2,
                           cpu->ir, 2 + Done);
    uint32_t address = m68k_ea_address<S, m68k_mode_pd>(cpu, reg);
    return m68k_read<S, m68k_access_data, 2, 2 + Done>(cpu, address);
}

template <int S, int Op, int Cycles> void op_addx_mem(m68k_state* cpu, uint32_t op) {
    uint32_t x = (op >> 9) & 7, y = op & 7;
    uint32_t s = addx_read<S, 0>(cpu, y);
    uint32_t d = addx_read < S, S == 4 ? 8 : 4 > (cpu, x);
    m68k_write<S>(cpu, cpu->a[x], alu_x<S, Op>(cpu, s, d));
    cpu->cycles += Cycles;
}

// CMPM (Ay)+,(Ax)+. On an odd address the source's An has moved on by a
// word, the destination's not at all.
template <int S, bool Source> M68K_INLINE uint32_t cmpm_read(m68k_state* cpu, uint32_t reg) {
    uint32_t a = cpu->a[reg];
    if (S != 1 && (a & 1)) {
        if (Source) cpu->a[reg] = a + 2;
        m68k_address_error(cpu, a, m68k_access_read | m68k_access_data, cpu->pc + 2, cpu->ir,
                           Source ? 0 : (S == 4 ? 8 : 4));
    }
    cpu->a[reg] = a + m68k_step_size<S>(reg);
    return m68k_read<S>(cpu, a);
}

template <int S, int Cycles> void op_cmpm(m68k_state* cpu, uint32_t op) {
    uint32_t s = cmpm_read<S, true>(cpu, op & 7);
    uint32_t d = cmpm_read<S, false>(cpu, (op >> 9) & 7);
    alu<S, alu_cmp>(cpu, s, d);
    cpu->cycles += Cycles;
}

// Single-operand read-modify-write: NEG, NEGX, CLR.
enum { unary_neg, unary_negx, unary_clr };

template <int S, int Op> M68K_INLINE uint32_t unary(m68k_state* cpu, uint32_t d) {
    if constexpr (Op == unary_neg)
        return alu<S, alu_sub>(cpu, d, 0);
    else if constexpr (Op == unary_negx)
        return alu_x<S, alu_sub>(cpu, d, 0);
    else {
        cpu->sr = uint16_t((cpu->sr & ~m68k_nzvc_bits) | m68k_sr_z);
        return 0;
    }
}

template <int S, int Op, int ToRegister, int ToMemory, int M>
void op_unary(m68k_state* cpu, uint32_t op) {
    uint32_t reg = op & 7;
    if constexpr (M == m68k_mode_dn) {
        m68k_set_d<S>(cpu, reg, unary<S, Op>(cpu, cpu->d[reg] & m68k_mask<S>));
        cpu->cycles += ToRegister;
    } else {
        // CLR reads its operand too, as the 68000 does.
        uint32_t address = m68k_ea_address<S, M>(cpu, reg);
        uint32_t d = m68k_ea_read_at<S, M>(cpu, address);
        m68k_write<S>(cpu, address, unary<S, Op>(cpu, d));
        cpu->cycles += ToMemory + m68k_ea_cycles<S, M>();
    }
}

template <int S, int Cycles, int M> void op_tst(m68k_state* cpu, uint32_t op) {
    m68k_set_logic_flags<S>(cpu, m68k_ea_read<S, M>(cpu, op & 7));
    cpu->cycles += Cycles + m68k_ea_cycles<S, M>();
}

template <int S, int Cycles> void op_ext(m68k_state* cpu, uint32_t op) {
    uint32_t n = op & 7;
    if constexpr (S == 2) {
        uint32_t r = m68k_sext<1>(cpu->d[n]) & 0xFFFF;
        m68k_set_d<2>(cpu, n, r);
        m68k_set_logic_flags<2>(cpu, r);
    } else {
        cpu->d[n] = m68k_sext<2>(cpu->d[n]);
        m68k_set_logic_flags<4>(cpu, cpu->d[n]);
    }
    cpu->cycles += Cycles;
}

// --- multiply and divide ---------------------------------------------------------

// The machine's own instruction where the target has one; else a table, as
// the compiler's fallback is a library call that costs more than MULU's body.
inline int bit_count(uint32_t v) {
#if defined(__POPCNT__) || defined(__aarch64__) || defined(__wasm__)
    return __builtin_popcount(v);
#else
    static constexpr auto bits = [] {
        struct table {
            uint8_t of[256];
        } t{};
        for (int i = 0; i < 256; ++i)
            t.of[i] = uint8_t((i & 1) + (i >> 1 & 1) + (i >> 2 & 1) + (i >> 3 & 1) + (i >> 4 & 1) +
                              (i >> 5 & 1) + (i >> 6 & 1) + (i >> 7 & 1));
        return t;
    }();
    return bits.of[v & 0xFF] + bits.of[v >> 8 & 0xFF] + bits.of[v >> 16 & 0xFF] + bits.of[v >> 24];
#endif
}

// `PerBit` for each 1 bit of the source (MULU), or each change between
// neighbouring bits of it with a 0 below (MULS).
template <bool Signed, int Cycles, int PerBit, int M> void op_mul(m68k_state* cpu, uint32_t op) {
    uint32_t s = m68k_ea_read<2, M>(cpu, op & 7);
    uint32_t n = (op >> 9) & 7;
    uint32_t r;
    int bits;
    if constexpr (Signed) {
        r = uint32_t(int32_t(int16_t(s)) * int32_t(int16_t(cpu->d[n])));
        bits = bit_count((s ^ (s << 1)) & 0xFFFF);
    } else {
        r = (s & 0xFFFF) * (cpu->d[n] & 0xFFFF);
        bits = bit_count(s);
    }
    cpu->d[n] = r;
    m68k_set_logic_flags<4>(cpu, r);
    cpu->cycles += Cycles + PerBit * bits + m68k_ea_cycles<2, M>();
}

// Clock cycles of DIVU by its non-restoring algorithm (quotient fits).
int divu_cycles(uint32_t dividend, uint32_t divisor) {
    int cycles = 38 * 2;
    uint32_t hdivisor = divisor << 16;
    for (int i = 0; i < 15; ++i) {
        bool top = dividend & 0x80000000u;
        dividend <<= 1;
        if (top) {
            dividend -= hdivisor;
        } else {
            cycles += 4;
            if (dividend >= hdivisor) {
                dividend -= hdivisor;
                cycles -= 2;
            }
        }
    }
    return cycles;
}

int divs_cycles(int32_t dividend, int16_t divisor) {
    int cycles = 6 * 2 + (dividend < 0 ? 2 : 0);
    uint32_t adividend = dividend < 0 ? 0u - uint32_t(dividend) : uint32_t(dividend);
    uint32_t adivisor = divisor < 0 ? uint32_t(-int32_t(divisor)) : uint32_t(divisor);
    if ((adividend >> 16) >= adivisor) return cycles + 4;
    cycles += 55 * 2;
    if (divisor >= 0) cycles += dividend < 0 ? 2 : -2;
    uint32_t aquot = adividend / adivisor;
    for (int i = 0; i < 15; ++i) {
        if (!(aquot & 0x8000)) cycles += 2;
        aquot <<= 1;
    }
    return cycles;
}

// The time of a division follows its algorithm (divu_cycles, divs_cycles);
// `ByZero` is that of a zero divisor up to the exception, `Overflow` that of
// a DIVU whose quotient does not fit.
template <bool Signed, int ByZero, int Overflow, int M> void op_div(m68k_state* cpu, uint32_t op) {
    uint32_t s = m68k_ea_read<2, M>(cpu, op & 7);
    uint32_t n = (op >> 9) & 7;
    uint32_t dividend = cpu->d[n];
    if (s == 0) {
        cpu->sr &= uint16_t(~(m68k_sr_n | m68k_sr_z | m68k_sr_v | m68k_sr_c));
        cpu->cycles += ByZero + m68k_ea_cycles<2, M>();
        m68k_exception(cpu, m68k_vector_zero_divide, cpu->pc);
        return;
    }
    uint16_t keep = cpu->sr & ~m68k_nzvc_bits;
    if constexpr (Signed) {
        int32_t a = int32_t(dividend), b = int16_t(s);
        cpu->cycles += divs_cycles(a, int16_t(b)) + m68k_ea_cycles<2, M>();
        int64_t q = int64_t(a) / b, r = int64_t(a) % b;
        if (q < -32768 || q > 32767) {
            cpu->sr = uint16_t(keep | m68k_sr_v | m68k_sr_n);
            return;
        }
        cpu->d[n] = (uint32_t(r) & 0xFFFF) << 16 | (uint32_t(q) & 0xFFFF);
        cpu->sr = uint16_t(keep | m68k_flags_nz<2>(uint32_t(q)));
    } else {
        uint32_t q = dividend / s, r = dividend % s;
        if (q > 0xFFFF) {
            cpu->cycles += Overflow + m68k_ea_cycles<2, M>();
            cpu->sr = uint16_t(keep | m68k_sr_v | m68k_sr_n);
            return;
        }
        cpu->cycles += divu_cycles(dividend, s) + m68k_ea_cycles<2, M>();
        cpu->d[n] = r << 16 | q;
        cpu->sr = uint16_t(keep | m68k_flags_nz<2>(q));
    }
}

// --- BCD ---------------------------------------------------------------------------

// Decimal d + s + x. The corrections come from the binary sum's carries and
// decimal overflows per nibble; N and V follow from the corrected sum as the
// chip computes them (the manual leaves them undefined).
M68K_INLINE uint32_t bcd_add(m68k_state* cpu, uint32_t s, uint32_t d) {
    uint32_t x = (cpu->sr & m68k_sr_x) ? 1 : 0;
    uint32_t sum = (s + d + x) & 0xFF;
    uint32_t binary_carry = ((s & d) | (~sum & (s | d))) & 0x88;
    uint32_t decimal_carry = (((sum + 0x66) ^ sum) & 0x110) >> 1;
    uint32_t carries = binary_carry | decimal_carry;
    uint32_t correction = carries - (carries >> 2); // 6 per nibble that overflowed
    uint32_t r = (sum + correction) & 0xFF;
    bool carry = ((binary_carry | (sum & ~r)) & 0x80) != 0;
    uint32_t flags = (carry ? m68k_sr_c | m68k_sr_x : 0) | (r & 0x80 ? m68k_sr_n : 0) |
                     ((~sum & r & 0x80) ? m68k_sr_v : 0);
    uint16_t z = r == 0 ? (cpu->sr & m68k_sr_z) : 0;
    cpu->sr = uint16_t((cpu->sr & ~m68k_ccr_bits) | flags | z);
    return r;
}

// Decimal d - s - x, corrected by the borrows of the binary difference.
M68K_INLINE uint32_t bcd_sub(m68k_state* cpu, uint32_t s, uint32_t d) {
    uint32_t x = (cpu->sr & m68k_sr_x) ? 1 : 0;
    uint32_t difference = (d - s - x) & 0xFF;
    uint32_t borrows = ((s & ~d) | (difference & ~d) | (s & difference)) & 0x88;
    uint32_t correction = borrows - (borrows >> 2);
    uint32_t r = (difference - correction) & 0xFF;
    bool borrow = ((borrows | (~difference & r)) & 0x80) != 0;
    uint32_t flags = (borrow ? m68k_sr_c | m68k_sr_x : 0) | (r & 0x80 ? m68k_sr_n : 0) |
                     ((difference & ~r & 0x80) ? m68k_sr_v : 0);
    uint16_t z = r == 0 ? (cpu->sr & m68k_sr_z) : 0;
    cpu->sr = uint16_t((cpu->sr & ~m68k_ccr_bits) | flags | z);
    return r;
}

template <bool Sub, int Cycles> void op_bcd_reg(m68k_state* cpu, uint32_t op) {
    uint32_t x = (op >> 9) & 7, y = op & 7;
    uint32_t s = cpu->d[y] & 0xFF, d = cpu->d[x] & 0xFF;
    m68k_set_d<1>(cpu, x, Sub ? bcd_sub(cpu, s, d) : bcd_add(cpu, s, d));
    cpu->cycles += Cycles;
}

template <bool Sub, int Cycles> void op_bcd_mem(m68k_state* cpu, uint32_t op) {
    uint32_t x = (op >> 9) & 7, y = op & 7;
    uint32_t s = m68k_read<1>(cpu, m68k_ea_address<1, m68k_mode_pd>(cpu, y));
    uint32_t address = m68k_ea_address<1, m68k_mode_pd>(cpu, x);
    uint32_t d = m68k_read<1>(cpu, address);
    m68k_write<1>(cpu, address, Sub ? bcd_sub(cpu, s, d) : bcd_add(cpu, s, d));
    cpu->cycles += Cycles;
}

template <int ToRegister, int ToMemory, int M> void op_nbcd(m68k_state* cpu, uint32_t op) {
    uint32_t reg = op & 7;
    if constexpr (M == m68k_mode_dn) {
        m68k_set_d<1>(cpu, reg, bcd_sub(cpu, cpu->d[reg] & 0xFF, 0));
        cpu->cycles += ToRegister;
    } else {
        uint32_t address = m68k_ea_address<1, M>(cpu, reg);
        uint32_t d = m68k_read<1>(cpu, address);
        m68k_write<1>(cpu, address, bcd_sub(cpu, d, 0));
        cpu->cycles += ToMemory + m68k_ea_cycles<1, M>();
    }
}

// --- table ---------------------------------------------------------------------------

// The operations of one size; its code goes in the "ss" bits. The figures are
// byte and word, long.
template <int S> void fill_sized(m68k_table_builder* t, uint32_t size) {
    constexpr uint16_t sources = S == 1 ? m68k_ea_data : m68k_ea_all;
    constexpr uint16_t quick = S == 1 ? m68k_ea_data_alterable : m68k_ea_alterable;
    constexpr uint16_t memory = m68k_ea_memory_alterable, data = m68k_ea_data_alterable;
    // Read, change and write back an operand in memory (before its address time).
    constexpr int in_memory = m68k_by_size<S>(8, 12);
    const auto sized = [size](m68k_encoding e) { return e.with('s', size); };

    // ADD, SUB, CMP <ea>,Dn; ADD and SUB take 2 more from a register or #.
    constexpr int to_dn = m68k_by_size<S>(4, 6), to_dn_from_register = m68k_by_size<S>(4, 8);
    m68k_fill_ea(t, sized(m68k_op("1101 ...0 ss.. ....")), sources,
                 M68K_MODES(op_alu_ea_dn, S, alu_add, to_dn, to_dn_from_register));
    m68k_fill_ea(t, sized(m68k_op("1001 ...0 ss.. ....")), sources,
                 M68K_MODES(op_alu_ea_dn, S, alu_sub, to_dn, to_dn_from_register));
    m68k_fill_ea(t, sized(m68k_op("1011 ...0 ss.. ....")), sources,
                 M68K_MODES(op_alu_ea_dn, S, alu_cmp, to_dn, to_dn));
    // ADD, SUB Dn,<ea>
    m68k_fill_ea(t, sized(m68k_op("1101 ...1 ss.. ....")), memory,
                 M68K_MODES(op_alu_dn_ea, S, alu_add, in_memory));
    m68k_fill_ea(t, sized(m68k_op("1001 ...1 ss.. ....")), memory,
                 M68K_MODES(op_alu_dn_ea, S, alu_sub, in_memory));
    // ADDQ, SUBQ: to Dn, to An (word and long alike), to memory.
    constexpr int quick_dn = m68k_by_size<S>(4, 8), quick_an = 8;
    m68k_fill_ea(t, sized(m68k_op("0101 ...0 ss.. ....")), quick,
                 M68K_MODES(op_quick, S, alu_add, quick_dn, quick_an, in_memory));
    m68k_fill_ea(t, sized(m68k_op("0101 ...1 ss.. ....")), quick,
                 M68K_MODES(op_quick, S, alu_sub, quick_dn, quick_an, in_memory));
    // ADDX, SUBX (registers, -(Ay),-(Ax)) and CMPM take modes 0 and 1 of the
    // Dn,<ea> forms' space.
    constexpr int x_registers = m68k_by_size<S>(4, 8), x_memory = m68k_by_size<S>(18, 30);
    m68k_fill(t, sized(m68k_op("1101 ...1 ss00 0...")),
              M68K_HANDLER(op_addx_reg<S, alu_add, x_registers>));
    m68k_fill(t, sized(m68k_op("1101 ...1 ss00 1...")),
              M68K_HANDLER(op_addx_mem<S, alu_add, x_memory>));
    m68k_fill(t, sized(m68k_op("1001 ...1 ss00 0...")),
              M68K_HANDLER(op_addx_reg<S, alu_sub, x_registers>));
    m68k_fill(t, sized(m68k_op("1001 ...1 ss00 1...")),
              M68K_HANDLER(op_addx_mem<S, alu_sub, x_memory>));
    m68k_fill(t, sized(m68k_op("1011 ...1 ss00 1...")),
              M68K_HANDLER(op_cmpm<S, m68k_by_size<S>(12, 20)>));
    // ADDI, SUBI, CMPI: to Dn, to memory.
    constexpr int immediate_dn = m68k_by_size<S>(8, 16), immediate_memory = m68k_by_size<S>(12, 20);
    m68k_fill_ea(t, sized(m68k_op("0000 0110 ss.. ....")), data,
                 M68K_MODES(op_alu_imm, S, alu_add, immediate_dn, immediate_memory));
    m68k_fill_ea(t, sized(m68k_op("0000 0100 ss.. ....")), data,
                 M68K_MODES(op_alu_imm, S, alu_sub, immediate_dn, immediate_memory));
    m68k_fill_ea(
        t, sized(m68k_op("0000 1100 ss.. ....")), data,
        M68K_MODES(op_alu_imm, S, alu_cmp, m68k_by_size<S>(8, 14), m68k_by_size<S>(8, 12)));
    // NEG, NEGX, CLR: to Dn, to memory; TST.
    constexpr int unary_dn = m68k_by_size<S>(4, 6);
    m68k_fill_ea(t, sized(m68k_op("0100 0100 ss.. ....")), data,
                 M68K_MODES(op_unary, S, unary_neg, unary_dn, in_memory));
    m68k_fill_ea(t, sized(m68k_op("0100 0000 ss.. ....")), data,
                 M68K_MODES(op_unary, S, unary_negx, unary_dn, in_memory));
    m68k_fill_ea(t, sized(m68k_op("0100 0010 ss.. ....")), data,
                 M68K_MODES(op_unary, S, unary_clr, unary_dn, in_memory));
    m68k_fill_ea(t, sized(m68k_op("0100 1010 ss.. ....")), data, M68K_MODES(op_tst, S, 4));
}

// ADDA, SUBA, CMPA of one size (its code in the "s" bit): from memory, from a
// register or an immediate.
template <int S> void fill_address(m68k_table_builder* t, uint32_t size) {
    constexpr int from_memory = m68k_by_size<S>(8, 6), from_register = 8;
    m68k_fill_ea(t, m68k_op("1101 ...s 11.. ....").with('s', size), m68k_ea_all,
                 M68K_MODES(op_alu_an, S, alu_add, from_memory, from_register));
    m68k_fill_ea(t, m68k_op("1001 ...s 11.. ....").with('s', size), m68k_ea_all,
                 M68K_MODES(op_alu_an, S, alu_sub, from_memory, from_register));
    m68k_fill_ea(t, m68k_op("1011 ...s 11.. ....").with('s', size), m68k_ea_all,
                 M68K_MODES(op_alu_an, S, alu_cmp, 6, 6));
}

} // namespace

void m68k_fill_arith(m68k_table_builder* t) {
    fill_sized<1>(t, 0b00);
    fill_sized<2>(t, 0b01);
    fill_sized<4>(t, 0b10);
    fill_address<2>(t, 0);
    fill_address<4>(t, 1);
    // MULU, MULS: 38 and 2 a bit; DIVU, DIVS: 38 to a zero divisor, a DIVU
    // overflow 10 (a DIVS one comes from its algorithm), the rest by their algorithms.
    m68k_fill_ea(t, m68k_op("1100 ...0 11.. ...."), m68k_ea_data, M68K_MODES(op_mul, false, 38, 2));
    m68k_fill_ea(t, m68k_op("1100 ...1 11.. ...."), m68k_ea_data, M68K_MODES(op_mul, true, 38, 2));
    m68k_fill_ea(t, m68k_op("1000 ...0 11.. ...."), m68k_ea_data,
                 M68K_MODES(op_div, false, 38, 10));
    m68k_fill_ea(t, m68k_op("1000 ...1 11.. ...."), m68k_ea_data, M68K_MODES(op_div, true, 38, 0));
    // ABCD, SBCD: registers, -(Ay),-(Ax); NBCD: to Dn, to memory.
    m68k_fill(t, m68k_op("1100 ...1 0000 0..."), M68K_HANDLER(op_bcd_reg<false, 6>));
    m68k_fill(t, m68k_op("1100 ...1 0000 1..."), M68K_HANDLER(op_bcd_mem<false, 18>));
    m68k_fill(t, m68k_op("1000 ...1 0000 0..."), M68K_HANDLER(op_bcd_reg<true, 6>));
    m68k_fill(t, m68k_op("1000 ...1 0000 1..."), M68K_HANDLER(op_bcd_mem<true, 18>));
    m68k_fill_ea(t, m68k_op("0100 1000 00.. ...."), m68k_ea_data_alterable,
                 M68K_MODES(op_nbcd, 6, 8));
    // EXT.W, EXT.L
    m68k_fill(t, m68k_op("0100 1000 1000 0..."), M68K_HANDLER(op_ext<2, 4>));
    m68k_fill(t, m68k_op("0100 1000 1100 0..."), M68K_HANDLER(op_ext<4, 4>));
}
