// Logical operations: AND, OR, EOR and their immediate forms (also to CCR and
// SR), NOT, TAS, SWAP and EXG.
#include "engine/m68k/m68k_private.h"

namespace {

// These values are template arguments, so a handler's operation, size, mode and cycle figures are
// fixed at compile time and only register numbers are decoded from the opcode at run time. The
// handlers share one order of work: fetch operands, compute, set flags, store, then add cycles.
// m68k_fill_logic, at the end, ties opcode patterns to them.
enum { logic_and, logic_or, logic_eor };

// Works on all 32 bits whatever the operand size, so a caller must cut the result to its own width
// before using it. A value other than the first two selects exclusive OR.
template <int Op> M68K_INLINE uint32_t logic(uint32_t s, uint32_t d) {
    if constexpr (Op == logic_and)
        return s & d;
    else if constexpr (Op == logic_or)
        return s | d;
    else
        return s ^ d;
}

// Matters only to the timing in op_logic_ea_dn, and there only for longs, since both byte and word
// figures are 4.
constexpr bool is_register_or_immediate(int m) {
    return m == m68k_mode_dn || m == m68k_mode_imm;
}

// AND/OR <ea>,Dn; a source in a register or immediate may cost more.
template <int S, int Op, int Cycles, int FromRegister, int M>
void op_logic_ea_dn(m68k_state* cpu, uint32_t op) {
    uint32_t s = m68k_ea_read<S, M>(cpu, op & 7);
    uint32_t n = (op >> 9) & 7;
    // Without the mask the upper part of Dn would reach the flags. For AND.B with s = 0x0F and Dn
    // = 0x123456F0, r is 0, so Z is set even though the whole register is not zero.
    uint32_t r = logic<Op>(s, cpu->d[n]) & m68k_mask<S>;
    m68k_set_logic_flags<S>(cpu, r);
    m68k_set_d<S>(cpu, n, r);
    cpu->cycles += (is_register_or_immediate(M) ? FromRegister : Cycles) + m68k_ea_cycles<S, M>();
}

// AND/OR/EOR Dn,<ea>; EOR also takes a data register as destination.
template <int S, int Op, int ToRegister, int ToMemory, int M>
void op_logic_dn_ea(m68k_state* cpu, uint32_t op) {
    uint32_t s = cpu->d[(op >> 9) & 7];
    if constexpr (M == m68k_mode_dn) {
        uint32_t n = op & 7;
        uint32_t r = logic<Op>(s, cpu->d[n]) & m68k_mask<S>;
        m68k_set_logic_flags<S>(cpu, r);
        m68k_set_d<S>(cpu, n, r);
        cpu->cycles += ToRegister;
    } else {
        // The address is worked out once and serves both the read and the write, so that (An)+ or
        // -(An) does not step the register twice.
        uint32_t address = m68k_ea_address<S, M>(cpu, op & 7);
        uint32_t r = logic<Op>(s, m68k_ea_read_at<S, M>(cpu, address)) & m68k_mask<S>;
        m68k_set_logic_flags<S>(cpu, r);
        m68k_write<S>(cpu, address, r);
        cpu->cycles += ToMemory + m68k_ea_cycles<S, M>();
    }
}

// ANDI/ORI/EORI #,<ea>
template <int S, int Op, int ToRegister, int ToMemory, int M>
void op_logic_imm(m68k_state* cpu, uint32_t op) {
    // The immediate comes before the destination's extension words in the instruction stream, so
    // it must be fetched before the address is computed. A byte immediate still takes a whole
    // word, of which the low half counts: 0x1280 gives 0x80.
    uint32_t s = S == 4 ? m68k_fetch32(cpu) : m68k_fetch16(cpu) & m68k_mask<S>;
    if constexpr (M == m68k_mode_dn) {
        uint32_t n = op & 7;
        uint32_t r = logic<Op>(s, cpu->d[n]) & m68k_mask<S>;
        m68k_set_logic_flags<S>(cpu, r);
        m68k_set_d<S>(cpu, n, r);
        cpu->cycles += ToRegister;
    } else {
        uint32_t address = m68k_ea_address<S, M>(cpu, op & 7);
        uint32_t r = logic<Op>(s, m68k_ea_read_at<S, M>(cpu, address)) & m68k_mask<S>;
        m68k_set_logic_flags<S>(cpu, r);
        m68k_write<S>(cpu, address, r);
        cpu->cycles += ToMemory + m68k_ea_cycles<S, M>();
    }
}

template <int Op, int Cycles> void op_logic_ccr(m68k_state* cpu, uint32_t) {
    uint32_t s = m68k_fetch16(cpu);
    // The operation runs over the whole SR, and the mask then keeps the system byte out of the
    // value. With condition codes 0x04, EORI #1 gives 0x05.
    m68k_write_ccr(cpu, logic<Op>(s, cpu->sr) & m68k_ccr_bits);
    cpu->cycles += Cycles;
}

template <int Op, int Cycles> void op_logic_sr(m68k_state* cpu, uint32_t) {
    // Tested before the immediate is fetched, so in user mode the extension word is not consumed
    // and SR is unchanged when the exception is raised. This path adds no cycles of its own.
    if (!m68k_supervisor(cpu)) {
        m68k_privilege_violation(cpu);
        return;
    }
    uint32_t s = m68k_fetch16(cpu);
    // Goes through m68k_set_sr because the result can change the supervisor bit, and with it which
    // stack pointer A7 stands for: ANDI #0xDFFF, for one, drops to user mode.
    m68k_set_sr(cpu, uint16_t(logic<Op>(s, cpu->sr)));
    cpu->cycles += Cycles;
}

template <int S, int ToRegister, int ToMemory, int M> void op_not(m68k_state* cpu, uint32_t op) {
    uint32_t reg = op & 7;
    if constexpr (M == m68k_mode_dn) {
        // The complement also turns over the bits above the operand, hence the mask: NOT.B on
        // 0x12345600 gives 0xEDCBA9FF, cut to 0xFF, which sets N.
        uint32_t r = ~cpu->d[reg] & m68k_mask<S>;
        m68k_set_logic_flags<S>(cpu, r);
        m68k_set_d<S>(cpu, reg, r);
        cpu->cycles += ToRegister;
    } else {
        uint32_t address = m68k_ea_address<S, M>(cpu, reg);
        uint32_t r = ~m68k_ea_read_at<S, M>(cpu, address) & m68k_mask<S>;
        m68k_set_logic_flags<S>(cpu, r);
        m68k_write<S>(cpu, address, r);
        cpu->cycles += ToMemory + m68k_ea_cycles<S, M>();
    }
}

template <int ToRegister, int ToMemory, int M> void op_tas(m68k_state* cpu, uint32_t op) {
    uint32_t reg = op & 7;
    if constexpr (M == m68k_mode_dn) {
        // The flags describe the byte as it was before bit 7 is set, so they must come first: a
        // zero byte sets Z and becomes 0x80.
        m68k_set_logic_flags<1>(cpu, cpu->d[reg]);
        cpu->d[reg] |= 0x80;
        cpu->cycles += ToRegister;
    } else {
        uint32_t address = m68k_ea_address<1, M>(cpu, reg);
        uint32_t v = m68k_read<1>(cpu, address);
        // Tests the value just read, not the one about to be written, as in the register form.
        m68k_set_logic_flags<1>(cpu, v);
        m68k_write<1>(cpu, address, v | 0x80);
        cpu->cycles += ToMemory + m68k_ea_cycles<1, M>();
    }
}

template <int Cycles> void op_swap(m68k_state* cpu, uint32_t op) {
    uint32_t n = op & 7;
    uint32_t v = cpu->d[n];
    // Exchanges the two halves: 0x12345678 becomes 0x56781234. The flags are then taken from the
    // full 32-bit result, so N is the old bit 15.
    cpu->d[n] = v << 16 | v >> 16;
    m68k_set_logic_flags<4>(cpu, cpu->d[n]);
    cpu->cycles += Cycles;
}

// Exchanges whole registers and leaves the flags alone, as do the other two EXG forms. With x
// equal to y the register keeps its value.
template <int Cycles> void op_exg_dd(m68k_state* cpu, uint32_t op) {
    uint32_t x = (op >> 9) & 7, y = op & 7;
    uint32_t t = cpu->d[x];
    cpu->d[x] = cpu->d[y];
    cpu->d[y] = t;
    cpu->cycles += Cycles;
}

template <int Cycles> void op_exg_aa(m68k_state* cpu, uint32_t op) {
    uint32_t x = (op >> 9) & 7, y = op & 7;
    uint32_t t = cpu->a[x];
    cpu->a[x] = cpu->a[y];
    cpu->a[y] = t;
    cpu->cycles += Cycles;
}

// The data register is always in bits 9-11 and the address register in bits 0-2, so one handler
// covers the mixed pair.
template <int Cycles> void op_exg_da(m68k_state* cpu, uint32_t op) {
    uint32_t x = (op >> 9) & 7, y = op & 7;
    uint32_t t = cpu->d[x];
    cpu->d[x] = cpu->a[y];
    cpu->a[y] = t;
    cpu->cycles += Cycles;
}

// The operations of one size; its code goes in the "ss" bits. The figures are
// byte and word, long.
template <int S> void fill_sized(m68k_table_builder* t, uint32_t size) {
    // Returns a copy of the pattern with the size bits filled in. `size` is the opcode's code and
    // S the byte count, so the caller must pass a matching pair.
    const auto sized = [size](m68k_encoding e) { return e.with('s', size); };
    constexpr int ea_dn = m68k_by_size<S>(4, 6), ea_dn_from_register = m68k_by_size<S>(4, 8);
    constexpr int to_dn = m68k_by_size<S>(4, 8), to_memory = m68k_by_size<S>(8, 12);
    // AND, OR <ea>,Dn take 2 more from a register or an immediate.
    m68k_fill_ea(t, sized(m68k_op("1100 ...0 ss.. ....")), m68k_ea_data,
                 M68K_MODES(op_logic_ea_dn, S, logic_and, ea_dn, ea_dn_from_register));
    m68k_fill_ea(t, sized(m68k_op("1000 ...0 ss.. ....")), m68k_ea_data,
                 M68K_MODES(op_logic_ea_dn, S, logic_or, ea_dn, ea_dn_from_register));
    // AND, OR Dn,<ea> to memory; EOR Dn,<ea> to Dn or memory.
    m68k_fill_ea(t, sized(m68k_op("1100 ...1 ss.. ....")), m68k_ea_memory_alterable,
                 M68K_MODES(op_logic_dn_ea, S, logic_and, to_dn, to_memory));
    // Memory destinations only: in this pattern the register modes encode other instructions, such
    // as SBCD here and EXG in the AND group.
    m68k_fill_ea(t, sized(m68k_op("1000 ...1 ss.. ....")), m68k_ea_memory_alterable,
                 M68K_MODES(op_logic_dn_ea, S, logic_or, to_dn, to_memory));
    // EOR has no <ea>,Dn form, so this is where a data register destination is allowed. Mode 001
    // is left out because it encodes CMPM.
    m68k_fill_ea(t, sized(m68k_op("1011 ...1 ss.. ....")), m68k_ea_data_alterable,
                 M68K_MODES(op_logic_dn_ea, S, logic_eor, to_dn, to_memory));
    // ANDI, ORI, EORI: to Dn, to memory.
    constexpr int immediate_to_dn = m68k_by_size<S>(8, 16);
    constexpr int immediate_to_memory = m68k_by_size<S>(12, 20);
    m68k_fill_ea(t, sized(m68k_op("0000 0010 ss.. ....")), m68k_ea_data_alterable,
                 M68K_MODES(op_logic_imm, S, logic_and, immediate_to_dn, immediate_to_memory));
    m68k_fill_ea(t, sized(m68k_op("0000 0000 ss.. ....")), m68k_ea_data_alterable,
                 M68K_MODES(op_logic_imm, S, logic_or, immediate_to_dn, immediate_to_memory));
    m68k_fill_ea(t, sized(m68k_op("0000 1010 ss.. ....")), m68k_ea_data_alterable,
                 M68K_MODES(op_logic_imm, S, logic_eor, immediate_to_dn, immediate_to_memory));
    // NOT: to Dn, to memory.
    m68k_fill_ea(t, sized(m68k_op("0100 0110 ss.. ....")), m68k_ea_data_alterable,
                 M68K_MODES(op_not, S, m68k_by_size<S>(4, 6), to_memory));
}

} // namespace

void m68k_fill_logic(m68k_table_builder* t) {
    // Codes 0, 1 and 2 go with 1, 2 and 4 bytes. Code 0b11 is not filled here, as it marks other
    // instructions in these groups, such as MULU under 1100.
    fill_sized<1>(t, 0b00);
    fill_sized<2>(t, 0b01);
    fill_sized<4>(t, 0b10);
    // ANDI, ORI, EORI to CCR and to SR.
    m68k_fill(t, m68k_op("0000 0010 0011 1100"), M68K_HANDLER(op_logic_ccr<logic_and, 20>));
    // The low six bits, 11 1100, would name an immediate as the destination. That is not an
    // alterable mode, so these entries do not collide with the ORI, ANDI and EORI ones from
    // fill_sized; the size bits tell CCR (00) from SR (01).
    m68k_fill(t, m68k_op("0000 0000 0011 1100"), M68K_HANDLER(op_logic_ccr<logic_or, 20>));
    m68k_fill(t, m68k_op("0000 1010 0011 1100"), M68K_HANDLER(op_logic_ccr<logic_eor, 20>));
    m68k_fill(t, m68k_op("0000 0010 0111 1100"), M68K_HANDLER(op_logic_sr<logic_and, 20>));
    m68k_fill(t, m68k_op("0000 0000 0111 1100"), M68K_HANDLER(op_logic_sr<logic_or, 20>));
    m68k_fill(t, m68k_op("0000 1010 0111 1100"), M68K_HANDLER(op_logic_sr<logic_eor, 20>));
    // TAS: to Dn, to memory.
    m68k_fill_ea(t, m68k_op("0100 1010 11.. ...."), m68k_ea_data_alterable,
                 M68K_MODES(op_tas, 4, 10));
    // Takes the data register slot of the PEA pattern, which PEA cannot use because it needs a
    // control mode.
    m68k_fill(t, m68k_op("0100 1000 0100 0..."), M68K_HANDLER(op_swap<4>));
    // EXG Dx,Dy; Ax,Ay; Dx,Ay.
    m68k_fill(t, m68k_op("1100 ...1 0100 0..."), M68K_HANDLER(op_exg_dd<6>));
    // The EXG patterns sit in the AND Dn,<ea> group, at size codes 01 and 10 with register modes,
    // which the memory-only fill leaves free.
    m68k_fill(t, m68k_op("1100 ...1 0100 1..."), M68K_HANDLER(op_exg_aa<6>));
    m68k_fill(t, m68k_op("1100 ...1 1000 1..."), M68K_HANDLER(op_exg_da<6>));
}
