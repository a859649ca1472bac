// The decode table: 64K handlers, one per opcode, filled once from the
// groups' encodings. The groups' patterns must not overlap; the builder
// checks every slot, so that an entry cannot silently take another's place.
#include "engine/m68k/m68k_private.h"

m68k_handler m68k_table[65536];

namespace {

void op_illegal(m68k_state* cpu, uint32_t opcode) {
    m68k_illegal(cpu, opcode);
}

void note_error(m68k_table_builder* t, uint32_t opcode) {
    if (t->errors++ == 0) t->first_error = opcode;
}

void put(m68k_table_builder* t, uint32_t opcode, m68k_handler h) {
    if (t->table[opcode] != nullptr) {
        note_error(t, opcode);
        return;
    }
    t->table[opcode] = h;
}

// Calls `visit` with every opcode the encoding stands for, in rising order
// (its free bits in every combination); a pattern with letters not yet given
// stands for none.
template <typename Visit> void each_opcode(m68k_table_builder* t, m68k_encoding e, Visit visit) {
    if (e.field != 0) {
        note_error(t, e.bits);
        return;
    }
    const auto free = static_cast<uint16_t>(~e.fixed);
    uint16_t bits = 0;
    do {
        visit(static_cast<uint32_t>(e.bits | bits));
        bits = static_cast<uint16_t>((bits - free) & free); // the next combination up
    } while (bits != 0);
}

bool matches(m68k_encoding e, uint32_t opcode) {
    return (opcode & e.fixed) == e.bits;
}

// The addressing mode of an opcode's low six bits, or -1 (mode 7 with a
// register field above 4).
int ea_mode(uint32_t opcode) {
    const int mode = static_cast<int>(opcode >> 3) & 7, reg = static_cast<int>(opcode) & 7;
    if (mode < 7) return mode;
    return reg <= 4 ? 7 + reg : -1;
}

} // namespace

void m68k_fill(m68k_table_builder* t, m68k_encoding e, m68k_handler h) {
    each_opcode(t, e, [t, h](uint32_t opcode) { put(t, opcode, h); });
}

void m68k_fill_except(m68k_table_builder* t, m68k_encoding e, m68k_encoding except,
                      m68k_handler h) {
    each_opcode(t, e, [t, h, except](uint32_t opcode) {
        if (!matches(except, opcode)) put(t, opcode, h);
    });
}

void m68k_fill_ea(m68k_table_builder* t, m68k_encoding e, uint16_t modes,
                  const m68k_handler (&h)[m68k_mode_count]) {
    if ((e.fixed & 0x3F) != 0) {
        note_error(t, e.bits);
        return;
    }
    each_opcode(t, e, [t, modes, &h](uint32_t opcode) {
        const int mode = ea_mode(opcode);
        if (mode >= 0 && (modes & (1u << mode)) != 0) put(t, opcode, h[mode]);
    });
}

void m68k_build_table(m68k_table_builder* t) {
    for (uint32_t opcode = 0; opcode < 65536; ++opcode) t->table[opcode] = nullptr;
    t->errors = 0;
    t->first_error = 0;
    m68k_fill_move(t);
    m68k_fill_arith(t);
    m68k_fill_logic(t);
    m68k_fill_shift(t);
    m68k_fill_bits(t);
    m68k_fill_flow(t);
    m68k_fill_system(t);
    for (uint32_t opcode = 0; opcode < 65536; ++opcode)
        if (t->table[opcode] == nullptr) t->table[opcode] = M68K_HANDLER(op_illegal);
}

// Built by the first caller, whichever thread it is on: a function-local
// static is made once and seen whole by every thread after it.
bool m68k_init_tables() {
    static const bool clean = [] {
        m68k_table_builder t{m68k_table, 0, 0};
        m68k_build_table(&t);
        return t.errors == 0;
    }();
    return clean;
}
