// The decode table's builder, from inside the core: patterns read as the
// manual draws them, every slot filled at most once, entries that would
// overlap or lose their effective-address bits caught while the table is
// built.
#include "engine/m68k/m68k_private.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

void op_first(m68k_state*, uint32_t, uint32_t, int64_t) {}
void op_second(m68k_state*, uint32_t, uint32_t, int64_t) {}

// A builder over a table of its own, so that the core's is left alone.
struct scratch_table {
    std::vector<m68k_handler> slots = std::vector<m68k_handler>(65536, nullptr);
    m68k_table_builder builder{slots.data(), 0, 0};

    int filled() const {
        int n = 0;
        for (m68k_handler h : slots) n += h != nullptr ? 1 : 0;
        return n;
    }
};

struct pattern_case {
    m68k_encoding encoding;
    uint16_t bits, fixed;
};

TEST(m68k_table, patterns_read_as_the_manual_draws_them) {
    const pattern_case cases[] = {
        {m68k_op("0100 1110 0111 0001"), 0x4E71, 0xFFFF},                 // NOP
        {m68k_op("1101 ...0 11.. ...."), 0xD0C0, 0xF1C0},                 // ADDA.W
        {m68k_op("0110 cccc 0000 0000").with('c', 0xE), 0x6E00, 0xFFFF},  // BGT.W
        {m68k_op("00ss ...0 00.. ....").with('s', 0b10), 0x2000, 0xF1C0}, // MOVE.L to Dn
        {m68k_op("1110 ...d ssit t...").with('t', 2).with('d', 1).with('s', 1).with('i', 1), 0xE170,
         0xF1F8}, // ROXL.W Dn,Dn
    };
    for (const pattern_case& c : cases) {
        EXPECT_EQ(c.encoding.bits, c.bits) << std::hex << c.bits;
        EXPECT_EQ(c.encoding.fixed, c.fixed) << std::hex << c.bits;
        EXPECT_EQ(c.encoding.field, 0) << std::hex << c.bits;
    }
}

TEST(m68k_table, the_cores_table_fills_every_slot_at_most_once) {
    scratch_table t;
    m68k_build_table(&t.builder);
    EXPECT_EQ(t.builder.errors, 0)
        << "first opcode filled twice: " << std::hex << t.builder.first_error;
    EXPECT_EQ(t.filled(), 65536) << "the rest is the illegal instruction's";
    EXPECT_TRUE(m68k_init_tables());
}

TEST(m68k_table, a_slot_filled_twice_is_an_error_naming_its_opcode) {
    scratch_table t;
    m68k_fill(&t.builder, m68k_op("0101 ...0 .... ...."), op_first);
    EXPECT_EQ(t.builder.errors, 0);
    // Scc's space meets ADDQ's in the 8 x 64 opcodes of size field 11 with bit 8 clear.
    m68k_fill(&t.builder, m68k_op("0101 .... 11.. ...."), op_second);
    EXPECT_EQ(t.builder.errors, 8 * 64);
    EXPECT_EQ(t.builder.first_error, 0x50C0u);
    EXPECT_EQ(t.slots[0x50C0], op_first) << "the first entry keeps its slot";
    EXPECT_EQ(t.slots[0x51C0], op_second);
}

TEST(m68k_table, an_exception_keeps_the_slots_it_matches_free) {
    scratch_table t;
    m68k_fill_except(&t.builder, m68k_op("0110 0000 .... ...."), m68k_op("0110 .... 0000 0000"),
                     op_first);
    m68k_fill(&t.builder, m68k_op("0110 0000 0000 0000"), op_second);
    EXPECT_EQ(t.builder.errors, 0);
    EXPECT_EQ(t.filled(), 256);
    EXPECT_EQ(t.slots[0x6000], op_second);
    EXPECT_EQ(t.slots[0x60FE], op_first);
}

TEST(m68k_table, effective_address_entries_fill_only_their_modes) {
    scratch_table t;
    m68k_handler modes[m68k_mode_count];
    for (m68k_handler& h : modes) h = op_first;
    modes[m68k_mode_pcix] = op_second;
    m68k_fill_ea(&t.builder, m68k_op("0100 1110 11.. ...."), m68k_ea_control, modes);
    EXPECT_EQ(t.builder.errors, 0);
    // (An), (d16,An), (d8,An,Xn) for each register, then four of mode 7.
    EXPECT_EQ(t.filled(), 3 * 8 + 4);
    EXPECT_EQ(t.slots[0x4EC0], nullptr) << "JMP Dn";
    EXPECT_EQ(t.slots[0x4ED3], op_first) << "JMP (A3)";
    EXPECT_EQ(t.slots[0x4EFB], op_second) << "JMP (d8,PC,Xn)";
    EXPECT_EQ(t.slots[0x4EFC], nullptr) << "JMP #imm";
}

TEST(m68k_table, entries_that_cannot_be_filled_are_errors) {
    scratch_table t;
    m68k_handler modes[m68k_mode_count];
    for (m68k_handler& h : modes) h = op_first;
    m68k_fill_ea(&t.builder, m68k_op("0100 1110 1101 0..."), m68k_ea_all, modes);
    EXPECT_EQ(t.builder.errors, 1) << "the pattern fixes the address's mode";
    m68k_fill(&t.builder, m68k_op("00ss ...0 00.. ...."), op_first);
    EXPECT_EQ(t.builder.errors, 2) << "the size was never given";
    EXPECT_EQ(t.filled(), 0);
}

} // namespace
