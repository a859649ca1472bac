// Data movement: MOVE, MOVEA, MOVEQ, MOVEM, LEA, PEA, LINK and UNLK.
#include "engine/m68k/m68k_private.h"

namespace {

// Clock cycles of writing a MOVE destination, beyond the source's.
template <int S, int M> constexpr int move_dest_cycles() {
    constexpr int word[m68k_mode_count] = {0, 0, 4, 4, 4, 8, 10, 8, 12, 0, 0, 0};
    return word[M] + (S == 4 && M >= m68k_mode_ai ? 4 : 0);
}

// A MOVE whose destination is odd. How far the 68000 got decides the frame.
// Flags: a word move has set them all. A long one has set them from the low
// word alone when it read its source from memory and writes to (An), (An)+ or
// (xxx).l; from all 32 bits when it writes to -(An) or (xxx).w, or comes from
// memory; from a register into (d16,An) or (d8,An,Xn) only N and Z are set
// (from the high word); from a register into (An) or (An)+ none. A word move to
// -(An) has already fetched the next opcode into IR; a long one to -(An)
// writes its low word first, before An moves.
template <int S, int D, int M>
[[noreturn]] void move_fault(m68k_state* cpu, uint32_t v, uint32_t address, uint32_t reg) {
    constexpr bool from_memory = M >= m68k_mode_ai && M != m68k_mode_imm;
    constexpr bool simple = D == m68k_mode_ai || D == m68k_mode_pi;
    uint16_t ir = cpu->ir;
    if constexpr (S == 2) {
        m68k_set_logic_flags<2>(cpu, v);
    } else if constexpr (from_memory && (simple || D == m68k_mode_al)) {
        m68k_set_logic_flags<2>(cpu, v);
    } else if constexpr (from_memory || D == m68k_mode_pd || D == m68k_mode_aw ||
                         D == m68k_mode_al) {
        m68k_set_logic_flags<4>(cpu, v);
    } else if constexpr (D == m68k_mode_di || D == m68k_mode_ix) {
        uint32_t flags = m68k_flags_nz<2>(v >> 16);
        cpu->sr = uint16_t((cpu->sr & ~(m68k_sr_n | m68k_sr_z)) | flags);
    }
    if constexpr (D == m68k_mode_pi) cpu->a[reg] = address;
    if constexpr (D == m68k_mode_pd && S == 4) {
        cpu->a[reg] = address + 4;
        address += 2;
    }
    if constexpr (D == m68k_mode_pd && S == 2) ir = uint16_t(m68k_bus_read16(cpu, cpu->pc));
    // After a memory source the last word of an absolute long is still to come.
    constexpr bool late_word = from_memory && D == m68k_mode_al;
    constexpr int adjust = m68k_write_fault_pc<D>() - (late_word ? 2 : 0);
    // Clock cycles: the source's accesses, the modes' internal work, and the
    // prefetch that -(An) does before writing.
    constexpr int extra = (from_memory ? 2 * S : 0) + m68k_fault_cycles<M>() +
                          (D == m68k_mode_ix ? 2 : 0) + (D == m68k_mode_pd ? 4 : 0) -
                          (late_word ? 4 : 0);
    m68k_address_error(cpu, address, m68k_access_write | m68k_access_data, cpu->pc + adjust, ir,
                       extra);
}

template <int S, int D, int M> void op_move(m68k_state* cpu, uint32_t op) {
    uint32_t v = m68k_ea_read<S, M>(cpu, op & 7);
    uint32_t reg = (op >> 9) & 7;
    if constexpr (D == m68k_mode_dn) {
        m68k_set_logic_flags<S>(cpu, v);
        m68k_set_d<S>(cpu, reg, v);
    } else {
        uint32_t address = m68k_ea_address<S, D>(cpu, reg);
        if (S != 1 && (address & 1)) move_fault<S, D, M>(cpu, v, address, reg);
        m68k_set_logic_flags<S>(cpu, v);
        m68k_write<S>(cpu, address, v);
    }
    cpu->cycles += 4 + m68k_ea_cycles<S, M>() + move_dest_cycles<S, D>();
}

template <int S, int M> void op_movea(m68k_state* cpu, uint32_t op) {
    cpu->a[(op >> 9) & 7] = m68k_sext<S>(m68k_ea_read<S, M>(cpu, op & 7));
    cpu->cycles += 4 + m68k_ea_cycles<S, M>();
}

void op_moveq(m68k_state* cpu, uint32_t op) {
    uint32_t v = m68k_sext<1>(op);
    cpu->d[(op >> 9) & 7] = v;
    m68k_set_logic_flags<4>(cpu, v);
    cpu->cycles += 4;
}

// MOVEM registers to memory. In -(An) the mask runs A7..D0 and the registers
// are stored from the top down; An itself is stored with its starting value.
template <int S, int M> void op_movem_to_memory(m68k_state* cpu, uint32_t op) {
    uint32_t mask = m68k_fetch16(cpu);
    uint32_t reg = op & 7;
    int count = 0;
    if constexpr (M == m68k_mode_pd) {
        uint32_t address = cpu->a[reg];
        uint32_t start = address;
        for (int i = 0; i < 16; ++i) {
            if (!(mask & (1u << i))) continue;
            uint32_t r = 15 - i;
            uint32_t v = r == 8 + reg ? start : m68k_reg(cpu, r);
            address -= S;
            // Longs go out low word first here, so that is where an odd address faults.
            if (S == 4 && (address & 1))
                m68k_address_error(cpu, address + 2, m68k_access_write | m68k_access_data,
                                   cpu->pc + 2, cpu->ir);
            m68k_write<S, 2>(cpu, address, v);
            ++count;
        }
        cpu->a[reg] = address;
        cpu->cycles += 8 + count * (S == 4 ? 8 : 4);
    } else {
        uint32_t address = m68k_ea_address<S, M>(cpu, reg);
        for (uint32_t r = 0; r < 16; ++r) {
            if (!(mask & (1u << r))) continue;
            m68k_write<S, 2, m68k_fault_cycles<M>()>(cpu, address, m68k_reg(cpu, r));
            address += S;
            ++count;
        }
        constexpr int base[m68k_mode_count] = {0, 0, 8, 0, 0, 12, 14, 12, 16, 0, 0, 0};
        cpu->cycles += base[M] + count * (S == 4 ? 8 : 4);
    }
}

// MOVEM memory to registers; words are sign-extended into whole registers.
template <int S, int M> void op_movem_to_registers(m68k_state* cpu, uint32_t op) {
    uint32_t mask = m68k_fetch16(cpu);
    uint32_t reg = op & 7;
    uint32_t address = M == m68k_mode_pi ? cpu->a[reg] : m68k_ea_address<S, M>(cpu, reg);
    int count = 0;
    for (uint32_t r = 0; r < 16; ++r) {
        if (!(mask & (1u << r))) continue;
        uint32_t v =
            m68k_sext<S>(m68k_read<S, m68k_space<M>, 2, m68k_fault_cycles<M>()>(cpu, address));
        if (r < 8)
            cpu->d[r] = v;
        else
            cpu->a[r - 8] = v;
        address += S;
        ++count;
    }
    if constexpr (M == m68k_mode_pi) cpu->a[reg] = address;
    constexpr int base[m68k_mode_count] = {0, 0, 12, 12, 0, 16, 18, 16, 20, 16, 18, 0};
    cpu->cycles += base[M] + count * (S == 4 ? 8 : 4);
}

template <int M> void op_lea(m68k_state* cpu, uint32_t op) {
    cpu->a[(op >> 9) & 7] = m68k_ea_address<4, M>(cpu, op & 7);
    constexpr int cycles[m68k_mode_count] = {0, 0, 4, 0, 0, 8, 12, 8, 12, 8, 12, 0};
    cpu->cycles += cycles[M];
}

template <int M> void op_pea(m68k_state* cpu, uint32_t op) {
    uint32_t address = m68k_ea_address<4, M>(cpu, op & 7);
    m68k_push32(cpu, address);
    constexpr int cycles[m68k_mode_count] = {0, 0, 12, 0, 0, 16, 20, 16, 20, 16, 20, 0};
    cpu->cycles += cycles[M];
}

void op_link(m68k_state* cpu, uint32_t op) {
    uint32_t reg = op & 7;
    uint32_t displacement = m68k_sext<2>(m68k_fetch16(cpu));
    uint32_t sp = cpu->a[7] - 4;
    m68k_write<4>(cpu, sp, cpu->a[reg]);
    cpu->a[7] = sp;
    cpu->a[reg] = sp;
    cpu->a[7] += displacement;
    cpu->cycles += 16;
}

void op_unlk(m68k_state* cpu, uint32_t op) {
    uint32_t reg = op & 7;
    uint32_t sp = cpu->a[reg];
    uint32_t v = m68k_read<4, m68k_access_data, 2>(cpu, sp);
    cpu->a[7] = sp + 4;
    cpu->a[reg] = v;
    cpu->cycles += 12;
}

template <int S> void fill_move(uint16_t size_bits) {
    constexpr uint16_t sources = S == 1 ? m68k_ea_data : m68k_ea_all;
    const m68k_handler dn[] = M68K_MODES(op_move, S, m68k_mode_dn);
    const m68k_handler ai[] = M68K_MODES(op_move, S, m68k_mode_ai);
    const m68k_handler pi[] = M68K_MODES(op_move, S, m68k_mode_pi);
    const m68k_handler pd[] = M68K_MODES(op_move, S, m68k_mode_pd);
    const m68k_handler di[] = M68K_MODES(op_move, S, m68k_mode_di);
    const m68k_handler ix[] = M68K_MODES(op_move, S, m68k_mode_ix);
    const m68k_handler aw[] = M68K_MODES(op_move, S, m68k_mode_aw);
    const m68k_handler al[] = M68K_MODES(op_move, S, m68k_mode_al);
    const m68k_handler(*rows[])[m68k_mode_count] = {&dn, nullptr, &ai, &pi, &pd, &di, &ix};
    for (uint16_t mode = 0; mode < 7; ++mode) {
        if (!rows[mode]) continue;
        for (uint16_t reg = 0; reg < 8; ++reg)
            m68k_fill_modes(uint16_t(size_bits | reg << 9 | mode << 6), sources, *rows[mode]);
    }
    m68k_fill_modes(uint16_t(size_bits | 0 << 9 | 7 << 6), sources, aw);
    m68k_fill_modes(uint16_t(size_bits | 1 << 9 | 7 << 6), sources, al);
    if constexpr (S != 1) {
        for (uint16_t reg = 0; reg < 8; ++reg)
            m68k_fill_modes(uint16_t(size_bits | reg << 9 | 1 << 6), m68k_ea_all,
                            M68K_MODES(op_movea, S));
    }
}

} // namespace

void m68k_fill_move() {
    fill_move<1>(0x1000);
    fill_move<4>(0x2000);
    fill_move<2>(0x3000);
    for (uint16_t n = 0; n < 8; ++n) {
        for (uint16_t v = 0; v < 256; ++v) m68k_fill(0x7000 | n << 9 | v, op_moveq);
        m68k_fill_modes(uint16_t(0x41C0 | n << 9), m68k_ea_control, M68K_MODES(op_lea));
        m68k_fill(0x4E50 | n, op_link);
        m68k_fill(0x4E58 | n, op_unlk);
    }
    m68k_fill_modes(0x4840, m68k_ea_control, M68K_MODES(op_pea));
    constexpr uint16_t to_memory =
        (m68k_ea_control & ~(1 << m68k_mode_pcdi | 1 << m68k_mode_pcix)) | 1 << m68k_mode_pd;
    constexpr uint16_t to_registers = m68k_ea_control | 1 << m68k_mode_pi;
    m68k_fill_modes(0x4880, to_memory, M68K_MODES(op_movem_to_memory, 2));
    m68k_fill_modes(0x48C0, to_memory, M68K_MODES(op_movem_to_memory, 4));
    m68k_fill_modes(0x4C80, to_registers, M68K_MODES(op_movem_to_registers, 2));
    m68k_fill_modes(0x4CC0, to_registers, M68K_MODES(op_movem_to_registers, 4));
}
