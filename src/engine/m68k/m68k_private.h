// Inside the 68000 core: memory access, instruction fetch, effective
// addresses, flags and the decode table. Shared by the core's own files only.
#pragma once

#include "engine/byte_order.h"
#include "engine/m68k/m68k.h"

#include <cstdint>

// The helpers of the hot paths; the compiler's own judgement leaves some of
// them as calls, which costs more than their bodies.
#define M68K_INLINE [[gnu::always_inline]] inline

// Status register bits.
constexpr uint16_t m68k_sr_c = 0x0001;
constexpr uint16_t m68k_sr_v = 0x0002;
constexpr uint16_t m68k_sr_z = 0x0004;
constexpr uint16_t m68k_sr_n = 0x0008;
constexpr uint16_t m68k_sr_x = 0x0010;
constexpr uint16_t m68k_sr_s = 0x2000;
constexpr uint16_t m68k_sr_t = 0x8000;
constexpr uint16_t m68k_sr_interrupt_mask = 0x0700;
constexpr uint16_t m68k_sr_bits = 0xA71F;   // the bits a 68000 keeps
constexpr uint16_t m68k_ccr_bits = 0x001F;  // X N Z V C
constexpr uint16_t m68k_nzvc_bits = 0x000F; // all but X

// The interrupt level that SR masks (0-7).
inline int m68k_interrupt_mask(uint16_t sr) {
    return (sr & m68k_sr_interrupt_mask) >> 8;
}

// Exception vectors.
enum : int {
    m68k_vector_address_error = 3,
    m68k_vector_illegal = 4,
    m68k_vector_zero_divide = 5,
    m68k_vector_chk = 6,
    m68k_vector_trapv = 7,
    m68k_vector_privilege = 8,
    m68k_vector_trace = 9,
    m68k_vector_line_a = 10,
    m68k_vector_line_f = 11,
    m68k_vector_autovector = 24, // + level
    m68k_vector_trap = 32,       // + n
};

// The access word of an address-error frame: read/write, instruction/not and
// the function code's space (the supervisor bit is added when it is raised).
enum : uint32_t {
    m68k_access_write = 0x00,
    m68k_access_read = 0x10,
    m68k_access_not_instruction = 0x08,
    m68k_access_data = 0x01,
    m68k_access_program = 0x02,
};

// Effective address modes, in the order of their encoding (mode 7 split by
// its register field).
enum : int {
    m68k_mode_dn,
    m68k_mode_an,
    m68k_mode_ai,   // (An)
    m68k_mode_pi,   // (An)+
    m68k_mode_pd,   // -(An)
    m68k_mode_di,   // (d16,An)
    m68k_mode_ix,   // (d8,An,Xn)
    m68k_mode_aw,   // (xxx).w
    m68k_mode_al,   // (xxx).l
    m68k_mode_pcdi, // (d16,PC)
    m68k_mode_pcix, // (d8,PC,Xn)
    m68k_mode_imm,  // #imm
    m68k_mode_count
};

// Sets of modes an instruction accepts, a bit per mode.
constexpr uint16_t m68k_ea_all = 0x0FFF;
constexpr uint16_t m68k_ea_data = m68k_ea_all & ~(1 << m68k_mode_an);
constexpr uint16_t m68k_ea_alterable = 0x01FF;
constexpr uint16_t m68k_ea_data_alterable = m68k_ea_alterable & ~(1 << m68k_mode_an);
constexpr uint16_t m68k_ea_memory_alterable = m68k_ea_data_alterable & ~(1 << m68k_mode_dn);
constexpr uint16_t m68k_ea_control =
    (1 << m68k_mode_ai) | (1 << m68k_mode_di) | (1 << m68k_mode_ix) | (1 << m68k_mode_aw) |
    (1 << m68k_mode_al) | (1 << m68k_mode_pcdi) | (1 << m68k_mode_pcix);

// --- the decode table (m68k_table.cpp) ----------------------------------------

// An instruction's operation, as the groups write it.
using m68k_operation = void (*)(m68k_state* cpu, uint32_t opcode);
// A table entry: the operation of its opcode, and then the next instruction
// (m68k_threaded). PC and the cycle count come in registers as well as in the
// state, and are equal to them.
using m68k_handler = void (*)(m68k_state* cpu, uint32_t opcode, uint32_t pc, int64_t cycles);
extern m68k_handler m68k_table[65536];

// An opcode pattern as the manual draws it: sixteen characters, the most
// significant bit first, spaces ignored. '0' and '1' are fixed bits, '.' free
// ones (a register, a displacement, an effective address); a letter marks a
// field (a size, a direction) whose value the group supplies with `with`.
struct m68k_encoding {
    static constexpr int max_letters = 4;
    uint16_t bits = 0;  // the values of the fixed bits
    uint16_t fixed = 0; // which bits are fixed
    uint16_t field = 0; // the letters' bits, not yet given
    char letter[max_letters] = {};
    uint16_t letter_bits[max_letters] = {};

    // Letter `name`'s bits from `value`, its lowest bit in the lowest of them.
    constexpr m68k_encoding with(char name, uint32_t value) const {
        m68k_encoding e = *this;
        for (int i = 0; i < max_letters; ++i) {
            if (letter[i] != name) continue;
            for (int bit = 0; bit < 16; ++bit) {
                if ((letter_bits[i] & (1u << bit)) == 0) continue;
                if ((value & 1) != 0) e.bits = uint16_t(e.bits | 1u << bit);
                value >>= 1;
            }
            e.fixed = uint16_t(e.fixed | letter_bits[i]);
            e.field = uint16_t(e.field & ~letter_bits[i]);
        }
        return e;
    }
};

// Never defined: a pattern that is not sixteen 0, 1, '.' or letters stops the
// build where m68k_op reaches it.
void m68k_op_pattern_is_malformed();

consteval m68k_encoding m68k_op(const char* pattern) {
    m68k_encoding e;
    int count = 0;
    for (const char* p = pattern; *p != '\0'; ++p) {
        const char c = *p;
        if (c == ' ') continue;
        if (count == 16) m68k_op_pattern_is_malformed();
        const auto bit = uint16_t(0x8000u >> count++);
        if (c == '0' || c == '1') {
            e.fixed = uint16_t(e.fixed | bit);
            if (c == '1') e.bits = uint16_t(e.bits | bit);
        } else if (c >= 'a' && c <= 'z') {
            int i = 0;
            while (i < m68k_encoding::max_letters && e.letter[i] != 0 && e.letter[i] != c) ++i;
            if (i == m68k_encoding::max_letters) m68k_op_pattern_is_malformed();
            e.letter[i] = c;
            e.letter_bits[i] = uint16_t(e.letter_bits[i] | bit);
            e.field = uint16_t(e.field | bit);
        } else if (c != '.') {
            m68k_op_pattern_is_malformed();
        }
    }
    if (count != 16) m68k_op_pattern_is_malformed();
    return e;
}

// The table as the groups fill it. A slot filled twice, a pattern whose
// letters were not given, or an effective-address entry whose pattern fixes
// the address bits is an error: counted, the first opcode kept to name it.
struct m68k_table_builder {
    m68k_handler* table; // 65536 slots, null until filled
    int errors;
    uint32_t first_error;
};

// Every opcode the pattern stands for gets `h`; with `except`, all but those
// that pattern also matches.
void m68k_fill(m68k_table_builder* t, m68k_encoding e, m68k_handler h);
void m68k_fill_except(m68k_table_builder* t, m68k_encoding e, m68k_encoding except, m68k_handler h);
// The low six bits of the pattern are an effective address: every opcode of
// a mode in `modes` gets that mode's handler h[mode].
void m68k_fill_ea(m68k_table_builder* t, m68k_encoding e, uint16_t modes,
                  const m68k_handler (&h)[m68k_mode_count]);

// Fills t->table from scratch, every group, then the rest with the illegal
// instruction's handler; errors say whether it went wrong.
void m68k_build_table(m68k_table_builder* t);

// The handler of every mode of a template whose last parameter is the mode.
#define M68K_MODES(fn, ...)                                                                        \
    {                                                                                              \
        M68K_HANDLER(fn<__VA_ARGS__ __VA_OPT__(, ) 0>),                                            \
            M68K_HANDLER(fn<__VA_ARGS__ __VA_OPT__(, ) 1>),                                        \
            M68K_HANDLER(fn<__VA_ARGS__ __VA_OPT__(, ) 2>),                                        \
            M68K_HANDLER(fn<__VA_ARGS__ __VA_OPT__(, ) 3>),                                        \
            M68K_HANDLER(fn<__VA_ARGS__ __VA_OPT__(, ) 4>),                                        \
            M68K_HANDLER(fn<__VA_ARGS__ __VA_OPT__(, ) 5>),                                        \
            M68K_HANDLER(fn<__VA_ARGS__ __VA_OPT__(, ) 6>),                                        \
            M68K_HANDLER(fn<__VA_ARGS__ __VA_OPT__(, ) 7>),                                        \
            M68K_HANDLER(fn<__VA_ARGS__ __VA_OPT__(, ) 8>),                                        \
            M68K_HANDLER(fn<__VA_ARGS__ __VA_OPT__(, ) 9>),                                        \
            M68K_HANDLER(fn<__VA_ARGS__ __VA_OPT__(, ) 10>),                                       \
            M68K_HANDLER(fn<__VA_ARGS__ __VA_OPT__(, ) 11>)                                        \
    }

// Each group of instructions fills its own part of the table. The clock
// cycles stand beside the entries, as template arguments of the handlers:
// the figures of the manual's timing tables, before the operand's
// effective-address time (m68k_ea_cycles) that most handlers add themselves.
void m68k_fill_move(m68k_table_builder* t);
void m68k_fill_arith(m68k_table_builder* t);
void m68k_fill_logic(m68k_table_builder* t);
void m68k_fill_shift(m68k_table_builder* t);
void m68k_fill_bits(m68k_table_builder* t);
void m68k_fill_flow(m68k_table_builder* t);
void m68k_fill_system(m68k_table_builder* t);

// A figure that the manual gives for byte and word operations, and for long ones.
template <int S> constexpr int m68k_by_size(int byte_word, int longword) {
    return S == 4 ? longword : byte_word;
}

// A figure per addressing mode, where the manual tabulates an instruction
// mode by mode (LEA, PEA, JMP, JSR, MOVEM); 0 where a mode is not allowed.
struct m68k_mode_cycles {
    int dn = 0, an = 0, ai = 0, pi = 0, pd = 0, di = 0, ix = 0, aw = 0, al = 0, pcdi = 0, pcix = 0,
        imm = 0;

    constexpr int operator[](int mode) const {
        const int by_mode[m68k_mode_count] = {dn, an, ai, pi, pd, di, ix, aw, al, pcdi, pcix, imm};
        return by_mode[mode];
    }
};

// Entering a group 1 or 2 exception (TRAP, TRAPV, illegal and privileged
// instructions, trace), an interrupt, an address error.
constexpr int m68k_exception_cycles = 34;
constexpr int m68k_interrupt_cycles = 44;
constexpr int m68k_address_error_cycles = 54;

// --- exceptions (m68k.cpp) ---------------------------------------------------

// Group 1 and 2 exceptions: a six-byte frame with `pushed_pc`, then the vector.
void m68k_exception(m68k_state* cpu, int vector, uint32_t pushed_pc);
// An odd word or long access: builds the fourteen-byte frame, enters the
// handler and resumes at the running m68k_step/m68k_run; never returns. Its
// clock cycles are the exception's, the faulted access's and those of the
// words fetched so far, plus `extra_cycles` for the instruction's other work.
[[noreturn]] void m68k_address_error(m68k_state* cpu, uint32_t address, uint32_t access,
                                     uint32_t pushed_pc, uint16_t ir, int extra_cycles = 0);
// Privileged instruction in user state.
void m68k_privilege_violation(m68k_state* cpu);
void m68k_illegal(m68k_state* cpu, uint32_t opcode);
// A change of PC to `target`; an odd target faults as the next fetch would,
// after the instruction's `taken_cycles` as a taken branch.
M68K_INLINE void m68k_jump_fault(m68k_state* cpu, uint32_t target, uint32_t pushed_pc,
                                 int taken_cycles) {
    if (target & 1)
        m68k_address_error(cpu, target, m68k_access_read | m68k_access_program, pushed_pc, cpu->ir,
                           taken_cycles - 4 - 2 * int(cpu->pc - cpu->instruction_pc));
}

// --- state -------------------------------------------------------------------

// One of the conditions the run loop leaves to its slow path may have changed.
M68K_INLINE void m68k_attend(m68k_state* cpu) {
    cpu->run_limit = INT64_MIN;
}

inline bool m68k_supervisor(const m68k_state* cpu) {
    return (cpu->sr & m68k_sr_s) != 0;
}

inline void m68k_write_ccr(m68k_state* cpu, uint32_t ccr) {
    cpu->sr = uint16_t((cpu->sr & 0xFF00) | (ccr & m68k_ccr_bits));
}

// Register n of the sixteen (D0-D7, A0-A7), as index registers name them.
inline uint32_t m68k_reg(const m68k_state* cpu, uint32_t n) {
    return n < 8 ? cpu->d[n] : cpu->a[n - 8];
}

// --- sizes -------------------------------------------------------------------

template <int S> constexpr uint32_t m68k_mask = S == 1 ? 0xFFu : S == 2 ? 0xFFFFu : 0xFFFFFFFFu;
template <int S> constexpr uint32_t m68k_msb = 1u << (S * 8 - 1);

template <int S> inline uint32_t m68k_sext(uint32_t v) {
    if constexpr (S == 1)
        return uint32_t(int32_t(int8_t(v)));
    else if constexpr (S == 2)
        return uint32_t(int32_t(int16_t(v)));
    else
        return v;
}

// Writes the low S bytes of a data register.
template <int S> M68K_INLINE void m68k_set_d(m68k_state* cpu, uint32_t n, uint32_t v) {
    cpu->d[n] = (cpu->d[n] & ~m68k_mask<S>) | (v & m68k_mask<S>);
}

// --- memory ------------------------------------------------------------------

// The callbacks, and words that straddle an odd end of fast RAM (each byte
// from its own side); out of line to keep the fast paths small. Cold, so
// that a handler keeps its values in the registers its fast path wants and
// spills them around the call instead: otherwise it saves callee-saved
// registers on entry and reloads PC and the count after every access.
[[gnu::cold]] uint32_t m68k_bus_read8_slow(m68k_state* cpu, uint32_t a);
[[gnu::cold]] uint32_t m68k_bus_read16_slow(m68k_state* cpu, uint32_t a);
[[gnu::cold]] void m68k_bus_write8_slow(m68k_state* cpu, uint32_t a, uint32_t v);
[[gnu::cold]] void m68k_bus_write16_slow(m68k_state* cpu, uint32_t a, uint32_t v);

M68K_INLINE uint32_t m68k_bus_read8(m68k_state* cpu, uint32_t address) {
    uint32_t a = address & m68k_address_mask;
    if (a < cpu->bus.fast_ram_size) return cpu->bus.fast_ram[a];
    return m68k_bus_read8_slow(cpu, a);
}

M68K_INLINE uint32_t m68k_bus_read16(m68k_state* cpu, uint32_t address) {
    uint32_t a = address & m68k_address_mask;
    if (a + 1 < cpu->bus.fast_ram_size) {
        return byte_order_get_be16(cpu->bus.fast_ram + a);
    }
    return m68k_bus_read16_slow(cpu, a);
}

M68K_INLINE void m68k_mark_written(m68k_state* cpu, uint32_t a) {
    if (cpu->bus.fast_ram_written != nullptr)
        cpu->bus.fast_ram_written[a >> m68k_written_page_bits] = 1;
}

M68K_INLINE void m68k_bus_write8(m68k_state* cpu, uint32_t address, uint32_t v) {
    uint32_t a = address & m68k_address_mask;
    if (a < cpu->bus.fast_ram_size) {
        cpu->bus.fast_ram[a] = uint8_t(v);
        m68k_mark_written(cpu, a);
        return;
    }
    m68k_bus_write8_slow(cpu, a, v);
}

M68K_INLINE void m68k_bus_write16(m68k_state* cpu, uint32_t address, uint32_t v) {
    uint32_t a = address & m68k_address_mask;
    if (a + 1 < cpu->bus.fast_ram_size) {
        byte_order_put_be16(cpu->bus.fast_ram + a, v);
        m68k_mark_written(cpu, a); // even: both bytes are on one page
        return;
    }
    m68k_bus_write16_slow(cpu, a, v);
}

// Sized reads and writes of data (or, for PC-relative operands, program)
// space; word and long accesses at odd addresses raise the address error.
// Adjust places the frame's PC relative to ours (the next word to fetch): the
// 68000's own PC runs a word behind or ahead of it depending on where the
// access falls in the instruction's microcode.
template <int S, uint32_t Space = m68k_access_data, int Adjust = 0, int Extra = 0>
M68K_INLINE uint32_t m68k_read(m68k_state* cpu, uint32_t address) {
    if constexpr (S == 1) {
        return m68k_bus_read8(cpu, address);
    } else {
        if (address & 1)
            m68k_address_error(cpu, address, m68k_access_read | Space, cpu->pc + Adjust, cpu->ir,
                               Extra);
        if constexpr (S == 2) {
            return m68k_bus_read16(cpu, address);
        } else {
            uint32_t hi = m68k_bus_read16(cpu, address);
            return hi << 16 | m68k_bus_read16(cpu, address + 2);
        }
    }
}

template <int S, int Adjust = 0, int Extra = 0>
M68K_INLINE void m68k_write(m68k_state* cpu, uint32_t address, uint32_t v) {
    if constexpr (S == 1) {
        m68k_bus_write8(cpu, address, v);
    } else {
        if (address & 1)
            m68k_address_error(cpu, address, m68k_access_write | m68k_access_data, cpu->pc + Adjust,
                               cpu->ir, Extra);
        if constexpr (S == 2) {
            m68k_bus_write16(cpu, address, v);
        } else {
            m68k_bus_write16(cpu, address, v >> 16);
            m68k_bus_write16(cpu, address + 2, v);
        }
    }
}

// Instruction stream. PC is even here: every change of PC checks it.
M68K_INLINE uint32_t m68k_fetch16(m68k_state* cpu) {
    uint32_t v = m68k_bus_read16(cpu, cpu->pc);
    cpu->pc += 2;
    return v;
}

M68K_INLINE uint32_t m68k_fetch32(m68k_state* cpu) {
    uint32_t hi = m68k_fetch16(cpu);
    return hi << 16 | m68k_fetch16(cpu);
}

// The opcode of the instruction at PC, fetched; its address and the opcode
// kept for the exception frames.
M68K_INLINE uint32_t m68k_start_instruction(m68k_state* cpu) {
    cpu->instruction_pc = cpu->pc;
    const uint32_t opcode = m68k_fetch16(cpu);
    cpu->ir = uint16_t(opcode);
    return opcode;
}

// --- stack ---------------------------------------------------------------------

inline void m68k_push16(m68k_state* cpu, uint32_t v) {
    cpu->a[7] -= 2;
    m68k_write<2>(cpu, cpu->a[7], v);
}
inline void m68k_push32(m68k_state* cpu, uint32_t v) {
    cpu->a[7] -= 4;
    m68k_write<4>(cpu, cpu->a[7], v);
}
inline uint32_t m68k_pop16(m68k_state* cpu) {
    uint32_t v = m68k_read<2>(cpu, cpu->a[7]);
    cpu->a[7] += 2;
    return v;
}
inline uint32_t m68k_pop32(m68k_state* cpu) {
    uint32_t v = m68k_read<4>(cpu, cpu->a[7]);
    cpu->a[7] += 4;
    return v;
}

// --- effective addresses -----------------------------------------------------

// (d8,base,Xn) with the brief extension word.
M68K_INLINE uint32_t m68k_index(m68k_state* cpu, uint32_t base) {
    uint32_t ext = m68k_fetch16(cpu);
    uint32_t x = m68k_reg(cpu, ext >> 12);
    if (!(ext & 0x800)) x = m68k_sext<2>(x);
    return base + m68k_sext<1>(ext) + x;
}

// Byte steps of A7 are two, to keep the stack even.
template <int S> inline uint32_t m68k_step_size(uint32_t reg) {
    return S == 1 && reg == 7 ? 2 : S;
}

// Address of a memory operand; (An)+ and -(An) update An.
template <int S, int M> M68K_INLINE uint32_t m68k_ea_address(m68k_state* cpu, uint32_t reg) {
    if constexpr (M == m68k_mode_ai) {
        return cpu->a[reg];
    } else if constexpr (M == m68k_mode_pi) {
        uint32_t a = cpu->a[reg];
        // A long access faults before the 68000 moves An on; a word one after.
        if (S == 4 && (a & 1)) return a;
        cpu->a[reg] = a + m68k_step_size<S>(reg);
        return a;
    } else if constexpr (M == m68k_mode_pd) {
        cpu->a[reg] -= m68k_step_size<S>(reg);
        return cpu->a[reg];
    } else if constexpr (M == m68k_mode_di) {
        uint32_t a = cpu->a[reg];
        return a + m68k_sext<2>(m68k_fetch16(cpu));
    } else if constexpr (M == m68k_mode_ix) {
        return m68k_index(cpu, cpu->a[reg]);
    } else if constexpr (M == m68k_mode_aw) {
        return m68k_sext<2>(m68k_fetch16(cpu));
    } else if constexpr (M == m68k_mode_al) {
        return m68k_fetch32(cpu);
    } else if constexpr (M == m68k_mode_pcdi) {
        uint32_t base = cpu->pc;
        return base + m68k_sext<2>(m68k_fetch16(cpu));
    } else if constexpr (M == m68k_mode_pcix) {
        return m68k_index(cpu, cpu->pc);
    } else {
        (void)cpu;
        (void)reg;
        return 0;
    }
}

template <int M>
constexpr uint32_t m68k_space =
    M == m68k_mode_pcdi || M == m68k_mode_pcix ? m68k_access_program : m68k_access_data;

// The frame's PC when reading an operand in mode M faults: a displacement's
// successor is fetched only after the read, -(An) word reads run one ahead.
template <int S, int M> constexpr int m68k_read_fault_pc() {
    if constexpr (M == m68k_mode_di || M == m68k_mode_ix || M == m68k_mode_pcdi ||
                  M == m68k_mode_pcix)
        return -2;
    else if constexpr (M == m68k_mode_pd)
        return S == 4 ? 0 : 2;
    else
        return 0;
}

// The frame's PC when a write to a destination in mode M faults (MOVE, and
// the like that compute the address after reading the source).
template <int M> constexpr int m68k_write_fault_pc() {
    return M == m68k_mode_ai || M == m68k_mode_pi || M == m68k_mode_pd ? 2 : 0;
}

// The internal cycles that -(An) and the indexed modes spend before their access.
template <int M> constexpr int m68k_fault_cycles() {
    return M == m68k_mode_pd || M == m68k_mode_ix || M == m68k_mode_pcix ? 2 : 0;
}

// Reads an operand of size S in mode M (register in `reg`).
template <int S, int M> M68K_INLINE uint32_t m68k_ea_read(m68k_state* cpu, uint32_t reg) {
    if constexpr (M == m68k_mode_dn) {
        return cpu->d[reg] & m68k_mask<S>;
    } else if constexpr (M == m68k_mode_an) {
        return cpu->a[reg] & m68k_mask<S>;
    } else if constexpr (M == m68k_mode_imm) {
        if constexpr (S == 4)
            return m68k_fetch32(cpu);
        else
            return m68k_fetch16(cpu) & m68k_mask<S>;
    } else {
        uint32_t address = m68k_ea_address<S, M>(cpu, reg);
        return m68k_read<S, m68k_space<M>, m68k_read_fault_pc<S, M>(), m68k_fault_cycles<M>()>(
            cpu, address);
    }
}

// Reads the operand at `address` of a read-modify-write in mode M.
template <int S, int M> M68K_INLINE uint32_t m68k_ea_read_at(m68k_state* cpu, uint32_t address) {
    return m68k_read<S, m68k_access_data, m68k_read_fault_pc<S, M>(), m68k_fault_cycles<M>()>(
        cpu, address);
}

// Clock cycles of computing and fetching an operand (the 68000 manual's table).
template <int S, int M> constexpr int m68k_ea_cycles() {
    constexpr int word[m68k_mode_count] = {0, 0, 4, 4, 6, 8, 10, 8, 12, 8, 10, 4};
    return word[M] + (S == 4 && M >= m68k_mode_ai ? 4 : 0);
}

// --- flags -----------------------------------------------------------------------

// On x86 the host's own ADD, SUB and TEST of the operand's width set C, V, Z
// and N exactly as the 68000's do (C a borrow on subtraction). LAHF copies C,
// Z and N into one byte, which a table turns into the CCR's bits, and SETO
// gives V: a handful of instructions where computing them from the operands
// takes up to twenty. (LAHF is on every 64-bit processor that 64-bit Windows runs on, and
// on any made since 2005.)
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define M68K_HOST_FLAGS 1
#else
#define M68K_HOST_FLAGS 0
#endif

#if M68K_HOST_FLAGS
// The CCR's C, Z and N (and X = C when `with_x`) from LAHF's byte: SF is its
// bit 7, ZF bit 6, CF bit 0.
struct m68k_host_flag_table {
    uint8_t of[256];
};
constexpr m68k_host_flag_table m68k_host_flags(bool with_x) {
    m68k_host_flag_table t{};
    for (int ah = 0; ah < 256; ++ah) {
        const int c = ah & 1, z = ah >> 6 & 1, n = ah >> 7 & 1;
        t.of[ah] = uint8_t(c | z << 2 | n << 3 | (with_x ? c << 4 : 0));
    }
    return t;
}
constexpr m68k_host_flag_table m68k_host_flags_x = m68k_host_flags(true),
                               m68k_host_flags_nzc = m68k_host_flags(false);
#endif

template <int S> M68K_INLINE uint32_t m68k_flags_nz(uint32_t r) {
    r &= m68k_mask<S>;
    return (r & m68k_msb<S> ? m68k_sr_n : 0) | (r == 0 ? m68k_sr_z : 0);
}

// N and Z from the result, V and C cleared, X kept: the logical operations.
template <int S> M68K_INLINE void m68k_set_logic_flags(m68k_state* cpu, uint32_t r) {
#if M68K_HOST_FLAGS
    uint32_t f;
    if constexpr (S == 1)
        asm("testb %b[r], %b[r]\n\tlahf" : [f] "=a"(f) : [r] "q"(r) : "cc");
    else if constexpr (S == 2)
        asm("testw %w[r], %w[r]\n\tlahf" : [f] "=a"(f) : [r] "r"(r) : "cc");
    else
        asm("testl %k[r], %k[r]\n\tlahf" : [f] "=a"(f) : [r] "r"(r) : "cc");
    // SF and ZF (bits 15 and 14 here) are a shift away from N and Z: no table.
    static_assert(m68k_sr_n == 0x8 && m68k_sr_z == 0x4);
    cpu->sr = uint16_t((cpu->sr & ~m68k_nzvc_bits) | ((f >> 12) & (m68k_sr_n | m68k_sr_z)));
#else
    cpu->sr = uint16_t((cpu->sr & ~m68k_nzvc_bits) | m68k_flags_nz<S>(r));
#endif
}

// d + s + x, with all five flags (X = C).
template <int S> M68K_INLINE uint32_t m68k_add_flags(uint32_t s, uint32_t d, uint32_t r) {
    uint32_t carry = ((s & d) | (~r & (s | d))) & m68k_msb<S>;
    uint32_t overflow = (~(s ^ d) & (r ^ d)) & m68k_msb<S>;
    return (carry ? m68k_sr_c | m68k_sr_x : 0) | (overflow ? m68k_sr_v : 0);
}

// d - s - x: borrow into C (and X), overflow into V.
template <int S> M68K_INLINE uint32_t m68k_sub_flags(uint32_t s, uint32_t d, uint32_t r) {
    uint32_t borrow = ((s & ~d) | (r & ~d) | (s & r)) & m68k_msb<S>;
    uint32_t overflow = ((s ^ d) & (r ^ d)) & m68k_msb<S>;
    return (borrow ? m68k_sr_c | m68k_sr_x : 0) | (overflow ? m68k_sr_v : 0);
}

// Condition codes of Bcc, DBcc and Scc.
M68K_INLINE bool m68k_condition(uint16_t sr, uint32_t cc) {
    bool c = sr & m68k_sr_c, v = sr & m68k_sr_v, z = sr & m68k_sr_z, n = sr & m68k_sr_n;
    switch (cc & 15) {
    case 0:
        return true;
    case 1:
        return false;
    case 2:
        return !c && !z; // HI
    case 3:
        return c || z; // LS
    case 4:
        return !c; // CC
    case 5:
        return c; // CS
    case 6:
        return !z; // NE
    case 7:
        return z; // EQ
    case 8:
        return !v; // VC
    case 9:
        return v; // VS
    case 10:
        return !n; // PL
    case 11:
        return n; // MI
    case 12:
        return n == v; // GE
    case 13:
        return n != v; // LT
    case 14:
        return !z && n == v;
    default:
        return z || n != v;
    }
}

// --- dispatch ----------------------------------------------------------------

// Threaded dispatch: every handler in the table ends by starting the next
// instruction itself, through a jump of its own, while the run goes on
// (cycles below run_limit), and returns to the run loop only when it ends or
// something needs the slow path. Each handler's jump then learns its own
// successors, and the loop's call, return and reload of the counts go. It
// needs a guaranteed tail call, so that the chain never grows the stack:
// clang's musttail, or GCC's sibling calls, which optimised builds make
// (m68k's CMake options ask for them at every level); elsewhere the handler
// returns and the run loop starts the next one. GCC's sanitizers wrap every
// call in code of their own (ThreadSanitizer's function exit after it), so
// that no call is a sibling call and the chain would overflow the stack.
#if defined(__clang__) && !defined(__wasm__)
#define M68K_THREADED 1
#define M68K_TAIL_CALL [[clang::musttail]]
#elif defined(__GNUC__) && !defined(__clang__) && defined(__OPTIMIZE__) &&                         \
    !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
#define M68K_THREADED 1
#define M68K_TAIL_CALL
#else
#define M68K_THREADED 0
#endif

//
// PC and the cycle count travel from one handler to the next in registers:
// stored again here, they are the values the operation reads back, which the
// compiler then takes from the register; read from the state, each would wait
// for the previous handler's store to reach it, a chain of memory round trips
// through every instruction.
//
// An opcode beyond fast RAM (or the address space) ends the chain too, so that
// the fetch here has no call to make, and the run loop reads it through the
// bus; the next handler stores the PC it is given.
template <m68k_operation H>
void m68k_threaded(m68k_state* cpu, uint32_t opcode, uint32_t pc, int64_t cycles) {
    cpu->pc = pc;
    cpu->cycles = cycles;
    H(cpu, opcode);
#if M68K_THREADED
    if (cpu->cycles >= cpu->run_limit) return;
    const uint32_t at = cpu->pc;
    if (at >= cpu->fetch_limit) return;
    const uint32_t next = byte_order_get_be16(cpu->bus.fast_ram + at);
    cpu->instruction_pc = at;
    cpu->ir = uint16_t(next);
    M68K_TAIL_CALL return m68k_table[next](cpu, next, at + 2, cpu->cycles);
#endif
}

// A handler as the table holds it.
#define M68K_HANDLER(...) (&m68k_threaded<__VA_ARGS__>)
