// Logical operations: AND, OR, EOR and their immediate forms (also to CCR and
// SR), NOT, TAS, SWAP and EXG.
#include "engine/m68k/m68k_private.h"

namespace {

enum { logic_and, logic_or, logic_eor };

template <int Op> M68K_INLINE uint32_t logic(uint32_t s, uint32_t d) {
    if constexpr (Op == logic_and)
        return s & d;
    else if constexpr (Op == logic_or)
        return s | d;
    else
        return s ^ d;
}

constexpr bool is_register_or_immediate(int m) {
    return m == m68k_mode_dn || m == m68k_mode_imm;
}

// AND/OR <ea>,Dn
template <int S, int Op, int M> void op_logic_ea_dn(m68k_state* cpu, uint32_t op) {
    uint32_t s = m68k_ea_read<S, M>(cpu, op & 7);
    uint32_t n = (op >> 9) & 7;
    uint32_t r = logic<Op>(s, cpu->d[n]) & m68k_mask<S>;
    m68k_set_logic_flags<S>(cpu, r);
    m68k_set_d<S>(cpu, n, r);
    int base = S == 4 ? (is_register_or_immediate(M) ? 8 : 6) : 4;
    cpu->cycles += base + m68k_ea_cycles<S, M>();
}

// AND/OR/EOR Dn,<ea>; EOR also takes a data register as destination.
template <int S, int Op, int M> void op_logic_dn_ea(m68k_state* cpu, uint32_t op) {
    uint32_t s = cpu->d[(op >> 9) & 7];
    if constexpr (M == m68k_mode_dn) {
        uint32_t n = op & 7;
        uint32_t r = logic<Op>(s, cpu->d[n]) & m68k_mask<S>;
        m68k_set_logic_flags<S>(cpu, r);
        m68k_set_d<S>(cpu, n, r);
        cpu->cycles += S == 4 ? 8 : 4;
    } else {
        uint32_t address = m68k_ea_address<S, M>(cpu, op & 7);
        uint32_t r = logic<Op>(s, m68k_ea_read_at<S, M>(cpu, address)) & m68k_mask<S>;
        m68k_set_logic_flags<S>(cpu, r);
        m68k_write<S>(cpu, address, r);
        cpu->cycles += (S == 4 ? 12 : 8) + m68k_ea_cycles<S, M>();
    }
}

// ANDI/ORI/EORI #,<ea>
template <int S, int Op, int M> void op_logic_imm(m68k_state* cpu, uint32_t op) {
    uint32_t s = S == 4 ? m68k_fetch32(cpu) : m68k_fetch16(cpu) & m68k_mask<S>;
    if constexpr (M == m68k_mode_dn) {
        uint32_t n = op & 7;
        uint32_t r = logic<Op>(s, cpu->d[n]) & m68k_mask<S>;
        m68k_set_logic_flags<S>(cpu, r);
        m68k_set_d<S>(cpu, n, r);
        cpu->cycles += S == 4 ? 16 : 8;
    } else {
        uint32_t address = m68k_ea_address<S, M>(cpu, op & 7);
        uint32_t r = logic<Op>(s, m68k_ea_read_at<S, M>(cpu, address)) & m68k_mask<S>;
        m68k_set_logic_flags<S>(cpu, r);
        m68k_write<S>(cpu, address, r);
        cpu->cycles += (S == 4 ? 20 : 12) + m68k_ea_cycles<S, M>();
    }
}

template <int Op> void op_logic_ccr(m68k_state* cpu, uint32_t) {
    uint32_t s = m68k_fetch16(cpu);
    m68k_write_ccr(cpu, logic<Op>(s, cpu->sr) & m68k_ccr_bits);
    cpu->cycles += 20;
}

template <int Op> void op_logic_sr(m68k_state* cpu, uint32_t) {
    if (!m68k_supervisor(cpu)) {
        m68k_privilege_violation(cpu);
        return;
    }
    uint32_t s = m68k_fetch16(cpu);
    m68k_set_sr(cpu, uint16_t(logic<Op>(s, cpu->sr)));
    cpu->cycles += 20;
}

template <int S, int M> void op_not(m68k_state* cpu, uint32_t op) {
    uint32_t reg = op & 7;
    if constexpr (M == m68k_mode_dn) {
        uint32_t r = ~cpu->d[reg] & m68k_mask<S>;
        m68k_set_logic_flags<S>(cpu, r);
        m68k_set_d<S>(cpu, reg, r);
        cpu->cycles += S == 4 ? 6 : 4;
    } else {
        uint32_t address = m68k_ea_address<S, M>(cpu, reg);
        uint32_t r = ~m68k_ea_read_at<S, M>(cpu, address) & m68k_mask<S>;
        m68k_set_logic_flags<S>(cpu, r);
        m68k_write<S>(cpu, address, r);
        cpu->cycles += (S == 4 ? 12 : 8) + m68k_ea_cycles<S, M>();
    }
}

template <int M> void op_tas(m68k_state* cpu, uint32_t op) {
    uint32_t reg = op & 7;
    if constexpr (M == m68k_mode_dn) {
        m68k_set_logic_flags<1>(cpu, cpu->d[reg]);
        cpu->d[reg] |= 0x80;
        cpu->cycles += 4;
    } else {
        uint32_t address = m68k_ea_address<1, M>(cpu, reg);
        uint32_t v = m68k_read<1>(cpu, address);
        m68k_set_logic_flags<1>(cpu, v);
        m68k_write<1>(cpu, address, v | 0x80);
        cpu->cycles += 10 + m68k_ea_cycles<1, M>();
    }
}

void op_swap(m68k_state* cpu, uint32_t op) {
    uint32_t n = op & 7;
    uint32_t v = cpu->d[n];
    cpu->d[n] = v << 16 | v >> 16;
    m68k_set_logic_flags<4>(cpu, cpu->d[n]);
    cpu->cycles += 4;
}

void op_exg_dd(m68k_state* cpu, uint32_t op) {
    uint32_t x = (op >> 9) & 7, y = op & 7;
    uint32_t t = cpu->d[x];
    cpu->d[x] = cpu->d[y];
    cpu->d[y] = t;
    cpu->cycles += 6;
}

void op_exg_aa(m68k_state* cpu, uint32_t op) {
    uint32_t x = (op >> 9) & 7, y = op & 7;
    uint32_t t = cpu->a[x];
    cpu->a[x] = cpu->a[y];
    cpu->a[y] = t;
    cpu->cycles += 6;
}

void op_exg_da(m68k_state* cpu, uint32_t op) {
    uint32_t x = (op >> 9) & 7, y = op & 7;
    uint32_t t = cpu->d[x];
    cpu->d[x] = cpu->a[y];
    cpu->a[y] = t;
    cpu->cycles += 6;
}

template <int S> void fill_sized(uint16_t size_bits) {
    for (uint16_t n = 0; n < 8; ++n) {
        uint16_t r = uint16_t(n << 9);
        m68k_fill_modes(0xC000 | r | size_bits, m68k_ea_data,
                        M68K_MODES(op_logic_ea_dn, S, logic_and));
        m68k_fill_modes(0x8000 | r | size_bits, m68k_ea_data,
                        M68K_MODES(op_logic_ea_dn, S, logic_or));
        m68k_fill_modes(0xC100 | r | size_bits, m68k_ea_memory_alterable,
                        M68K_MODES(op_logic_dn_ea, S, logic_and));
        m68k_fill_modes(0x8100 | r | size_bits, m68k_ea_memory_alterable,
                        M68K_MODES(op_logic_dn_ea, S, logic_or));
        m68k_fill_modes(0xB100 | r | size_bits, m68k_ea_data_alterable,
                        M68K_MODES(op_logic_dn_ea, S, logic_eor));
    }
    m68k_fill_modes(0x0200 | size_bits, m68k_ea_data_alterable,
                    M68K_MODES(op_logic_imm, S, logic_and));
    m68k_fill_modes(0x0000 | size_bits, m68k_ea_data_alterable,
                    M68K_MODES(op_logic_imm, S, logic_or));
    m68k_fill_modes(0x0A00 | size_bits, m68k_ea_data_alterable,
                    M68K_MODES(op_logic_imm, S, logic_eor));
    m68k_fill_modes(0x4600 | size_bits, m68k_ea_data_alterable, M68K_MODES(op_not, S));
}

} // namespace

void m68k_fill_logic() {
    fill_sized<1>(0x0000);
    fill_sized<2>(0x0040);
    fill_sized<4>(0x0080);
    m68k_fill(0x023C, op_logic_ccr<logic_and>);
    m68k_fill(0x003C, op_logic_ccr<logic_or>);
    m68k_fill(0x0A3C, op_logic_ccr<logic_eor>);
    m68k_fill(0x027C, op_logic_sr<logic_and>);
    m68k_fill(0x007C, op_logic_sr<logic_or>);
    m68k_fill(0x0A7C, op_logic_sr<logic_eor>);
    m68k_fill_modes(0x4AC0, m68k_ea_data_alterable, M68K_MODES(op_tas));
    for (uint16_t n = 0; n < 8; ++n) {
        m68k_fill(0x4840 | n, op_swap);
        for (uint16_t y = 0; y < 8; ++y) {
            m68k_fill(0xC140 | n << 9 | y, op_exg_dd);
            m68k_fill(0xC148 | n << 9 | y, op_exg_aa);
            m68k_fill(0xC188 | n << 9 | y, op_exg_da);
        }
    }
}
