// Data movement: MOVE, MOVEA, MOVEQ, MOVEM, LEA, PEA, LINK and UNLK.
#include "engine/m68k/m68k_private.h"

namespace {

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

// MOVE to destination D; `Cycles` counts all but the source's address time.
template <int S, int D, int Cycles, int M> void op_move(m68k_state* cpu, uint32_t op) {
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
    cpu->cycles += Cycles + m68k_ea_cycles<S, M>();
}

template <int S, int Cycles, int M> void op_movea(m68k_state* cpu, uint32_t op) {
    cpu->a[(op >> 9) & 7] = m68k_sext<S>(m68k_ea_read<S, M>(cpu, op & 7));
    cpu->cycles += Cycles + m68k_ea_cycles<S, M>();
}

template <int Cycles> void op_moveq(m68k_state* cpu, uint32_t op) {
    uint32_t v = m68k_sext<1>(op);
    cpu->d[(op >> 9) & 7] = v;
    m68k_set_logic_flags<4>(cpu, v);
    cpu->cycles += Cycles;
}

// MOVEM registers to memory. In -(An) the mask runs A7..D0 and the registers
// are stored from the top down; An itself is stored with its starting value.
template <int S, m68k_mode_cycles Cycles, int PerRegister, int M>
void op_movem_to_memory(m68k_state* cpu, uint32_t op) {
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
    } else {
        uint32_t address = m68k_ea_address<S, M>(cpu, reg);
        for (uint32_t r = 0; r < 16; ++r) {
            if (!(mask & (1u << r))) continue;
            m68k_write<S, 2, m68k_fault_cycles<M>()>(cpu, address, m68k_reg(cpu, r));
            address += S;
            ++count;
        }
    }
    cpu->cycles += Cycles[M] + count * PerRegister;
}

// MOVEM memory to registers; words are sign-extended into whole registers.
template <int S, m68k_mode_cycles Cycles, int PerRegister, int M>
void op_movem_to_registers(m68k_state* cpu, uint32_t op) {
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
    cpu->cycles += Cycles[M] + count * PerRegister;
}

template <m68k_mode_cycles Cycles, int M> void op_lea(m68k_state* cpu, uint32_t op) {
    cpu->a[(op >> 9) & 7] = m68k_ea_address<4, M>(cpu, op & 7);
    cpu->cycles += Cycles[M];
}

template <m68k_mode_cycles Cycles, int M> void op_pea(m68k_state* cpu, uint32_t op) {
    uint32_t address = m68k_ea_address<4, M>(cpu, op & 7);
    m68k_push32(cpu, address);
    cpu->cycles += Cycles[M];
}

template <int Cycles> void op_link(m68k_state* cpu, uint32_t op) {
    uint32_t reg = op & 7;
    uint32_t displacement = m68k_sext<2>(m68k_fetch16(cpu));
    uint32_t sp = cpu->a[7] - 4;
    m68k_write<4>(cpu, sp, cpu->a[reg]);
    cpu->a[7] = sp;
    cpu->a[reg] = sp;
    cpu->a[7] += displacement;
    cpu->cycles += Cycles;
}

template <int Cycles> void op_unlk(m68k_state* cpu, uint32_t op) {
    uint32_t reg = op & 7;
    uint32_t sp = cpu->a[reg];
    uint32_t v = m68k_read<4, m68k_access_data, 2>(cpu, sp);
    cpu->a[7] = sp + 4;
    cpu->a[reg] = v;
    cpu->cycles += Cycles;
}

// MOVE and MOVEA of one size (its code in the "ss" bits): 4 cycles, the
// destination's address time (as a write: -(An) costs no more than (An)) and
// the source's.
template <int S> void fill_move(m68k_table_builder* t, uint32_t size) {
    const auto sized = [size](m68k_encoding e) { return e.with('s', size); };
    constexpr uint16_t sources = S == 1 ? m68k_ea_data : m68k_ea_all;
    m68k_fill_ea(t, sized(m68k_op("00ss ...0 00.. ....")), sources,
                 M68K_MODES(op_move, S, m68k_mode_dn, 4));
    m68k_fill_ea(t, sized(m68k_op("00ss ...0 10.. ....")), sources,
                 M68K_MODES(op_move, S, m68k_mode_ai, m68k_by_size<S>(8, 12)));
    m68k_fill_ea(t, sized(m68k_op("00ss ...0 11.. ....")), sources,
                 M68K_MODES(op_move, S, m68k_mode_pi, m68k_by_size<S>(8, 12)));
    m68k_fill_ea(t, sized(m68k_op("00ss ...1 00.. ....")), sources,
                 M68K_MODES(op_move, S, m68k_mode_pd, m68k_by_size<S>(8, 12)));
    m68k_fill_ea(t, sized(m68k_op("00ss ...1 01.. ....")), sources,
                 M68K_MODES(op_move, S, m68k_mode_di, m68k_by_size<S>(12, 16)));
    m68k_fill_ea(t, sized(m68k_op("00ss ...1 10.. ....")), sources,
                 M68K_MODES(op_move, S, m68k_mode_ix, m68k_by_size<S>(14, 18)));
    m68k_fill_ea(t, sized(m68k_op("00ss 0001 11.. ....")), sources,
                 M68K_MODES(op_move, S, m68k_mode_aw, m68k_by_size<S>(12, 16)));
    m68k_fill_ea(t, sized(m68k_op("00ss 0011 11.. ....")), sources,
                 M68K_MODES(op_move, S, m68k_mode_al, m68k_by_size<S>(16, 20)));
    if constexpr (S != 1)
        m68k_fill_ea(t, sized(m68k_op("00ss ...0 01.. ....")), m68k_ea_all,
                     M68K_MODES(op_movea, S, 4));
}

} // namespace

void m68k_fill_move(m68k_table_builder* t) {
    fill_move<1>(t, 0b01);
    fill_move<2>(t, 0b11);
    fill_move<4>(t, 0b10);

    // MOVEM: a base figure by mode, and 4 cycles a word or 8 a long per register.
    constexpr uint16_t to_memory =
        (m68k_ea_control & ~(1 << m68k_mode_pcdi | 1 << m68k_mode_pcix)) | 1 << m68k_mode_pd;
    constexpr uint16_t to_registers = m68k_ea_control | 1 << m68k_mode_pi;
    constexpr m68k_mode_cycles movem_to_memory{
        .ai = 8, .pd = 8, .di = 12, .ix = 14, .aw = 12, .al = 16};
    constexpr m68k_mode_cycles movem_to_registers{
        .ai = 12, .pi = 12, .di = 16, .ix = 18, .aw = 16, .al = 20, .pcdi = 16, .pcix = 18};
    // LEA and PEA: the whole time, by mode.
    constexpr m68k_mode_cycles lea{
        .ai = 4, .di = 8, .ix = 12, .aw = 8, .al = 12, .pcdi = 8, .pcix = 12};
    constexpr m68k_mode_cycles pea{
        .ai = 12, .di = 16, .ix = 20, .aw = 16, .al = 20, .pcdi = 16, .pcix = 20};

    m68k_fill(t, m68k_op("0111 ...0 .... ...."), M68K_HANDLER(op_moveq<4>));
    m68k_fill_ea(t, m68k_op("0100 1000 10.. ...."), to_memory,
                 M68K_MODES(op_movem_to_memory, 2, movem_to_memory, 4));
    m68k_fill_ea(t, m68k_op("0100 1000 11.. ...."), to_memory,
                 M68K_MODES(op_movem_to_memory, 4, movem_to_memory, 8));
    m68k_fill_ea(t, m68k_op("0100 1100 10.. ...."), to_registers,
                 M68K_MODES(op_movem_to_registers, 2, movem_to_registers, 4));
    m68k_fill_ea(t, m68k_op("0100 1100 11.. ...."), to_registers,
                 M68K_MODES(op_movem_to_registers, 4, movem_to_registers, 8));
    m68k_fill_ea(t, m68k_op("0100 ...1 11.. ...."), m68k_ea_control, M68K_MODES(op_lea, lea));
    m68k_fill_ea(t, m68k_op("0100 1000 01.. ...."), m68k_ea_control, M68K_MODES(op_pea, pea));
    m68k_fill(t, m68k_op("0100 1110 0101 0..."), M68K_HANDLER(op_link<16>));
    m68k_fill(t, m68k_op("0100 1110 0101 1..."), M68K_HANDLER(op_unlk<12>));
}
