// What the single-instruction vectors cannot show: interrupts, STOP, trace,
// the run loop's budget, the two bus paths, and code that is not code; and
// what a sample of them seldom meets (Z after a zero result of ADDX and its
// kin).
#include "engine/m68k/m68k.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t ram_size = 0x10000;
constexpr uint32_t code = 0x1000;
constexpr uint32_t stack_top = 0x8000;
constexpr uint32_t unmapped = 0xFF; // what the bus answers beyond RAM

// Handler addresses: vector n enters at 0x2000 + 16 n.
constexpr uint32_t handler(int vector) {
    return 0x2000 + 16 * uint32_t(vector);
}
constexpr int vec_illegal = 4, vec_privilege = 8, vec_trace = 9, vec_line_a = 10, vec_line_f = 11,
              vec_autovector = 24;

// Opcodes used below.
constexpr uint16_t op_nop = 0x4E71, op_rte = 0x4E73, op_stop = 0x4E72, op_move_to_sr = 0x46FC,
                   op_illegal = 0x4AFC, op_reset = 0x4E70;

// Fast RAM and the memory behind the callbacks are separate arrays, so that
// an access taking the wrong path reads stale bytes or writes where nobody
// looks; loading writes both.
struct test_machine {
    std::vector<uint8_t> ram = std::vector<uint8_t>(ram_size);
    std::vector<uint8_t> fast = std::vector<uint8_t>(ram_size);
    m68k_state cpu{};
    int device_resets = 0;
    int callbacks_into_fast_ram = 0;
    uint32_t end_run_on_write = 0xFFFFFFFF; // a write here ends the run, as a device might
};

uint8_t machine_read8(void* c, uint32_t a) {
    auto* m = static_cast<test_machine*>(c);
    if (a < m->cpu.bus.fast_ram_size) ++m->callbacks_into_fast_ram;
    return a < ram_size ? m->ram[a] : uint8_t(unmapped);
}
uint16_t machine_read16(void* c, uint32_t a) {
    return uint16_t(machine_read8(c, a) << 8 | machine_read8(c, a + 1));
}
void machine_write8(void* c, uint32_t a, uint8_t v) {
    auto* m = static_cast<test_machine*>(c);
    if (a < m->cpu.bus.fast_ram_size) ++m->callbacks_into_fast_ram;
    if (a == m->end_run_on_write) m->cpu.end_run = true;
    if (a < ram_size) m->ram[a] = v;
}
void machine_write16(void* c, uint32_t a, uint16_t v) {
    machine_write8(c, a, uint8_t(v >> 8));
    machine_write8(c, a + 1, uint8_t(v));
}
void machine_reset_devices(void* c) {
    ++static_cast<test_machine*>(c)->device_resets;
}

void put8(test_machine& m, uint32_t a, uint8_t v) {
    m.ram[a] = v;
    m.fast[a] = v;
}
void put16(test_machine& m, uint32_t a, uint16_t v) {
    put8(m, a, uint8_t(v >> 8));
    put8(m, a + 1, uint8_t(v));
}
void put32(test_machine& m, uint32_t a, uint32_t v) {
    put16(m, a, uint16_t(v >> 16));
    put16(m, a + 2, uint16_t(v));
}
// Memory as the core sees it: fast RAM below its size, the rest behind the callbacks.
uint8_t get8(const test_machine& m, uint32_t a) {
    return a < m.cpu.bus.fast_ram_size ? m.fast[a] : m.ram[a];
}
uint16_t get16(const test_machine& m, uint32_t a) {
    return uint16_t(get8(m, a) << 8 | get8(m, a + 1));
}
uint32_t get32(const test_machine& m, uint32_t a) {
    return uint32_t(get16(m, a)) << 16 | get16(m, a + 2);
}
std::vector<uint8_t> visible_memory(const test_machine& m) {
    std::vector<uint8_t> v(ram_size);
    for (uint32_t a = 0; a < ram_size; ++a) v[a] = get8(m, a);
    return v;
}
void load(test_machine& m, uint32_t a, std::initializer_list<uint16_t> words) {
    for (uint16_t w : words) put16(m, a, w), a += 2;
}

// A machine with every vector pointing at its own handler (an RTE), reset
// into supervisor state at `code`. fast_ram_size 0 sends everything through
// the callbacks.
void machine_start(test_machine& m, uint32_t fast_ram_size = ram_size) {
    m68k_init_tables();
    put32(m, 0, stack_top);
    put32(m, 4, code);
    for (int v = 2; v < 64; ++v) {
        put32(m, 4 * uint32_t(v), handler(v));
        put16(m, handler(v), op_rte);
    }
    m.cpu.bus.context = &m;
    m.cpu.bus.fast_ram = m.fast.data();
    m.cpu.bus.fast_ram_size = fast_ram_size;
    m.cpu.bus.read8 = machine_read8;
    m.cpu.bus.read16 = machine_read16;
    m.cpu.bus.write8 = machine_write8;
    m.cpu.bus.write16 = machine_write16;
    m.cpu.bus.reset_devices = machine_reset_devices;
    m68k_reset(&m.cpu);
}

// The six-byte frame of a group 1/2 exception on top of the supervisor stack.
uint16_t frame_sr(const test_machine& m) {
    return get16(m, m68k_get_ssp(&m.cpu));
}
uint32_t frame_pc(const test_machine& m) {
    return get32(m, m68k_get_ssp(&m.cpu) + 2);
}

// --- reset and state ---------------------------------------------------------------

TEST(m68k_reset, takes_stack_and_pc_from_vectors_in_supervisor_state) {
    test_machine m;
    machine_start(m);
    EXPECT_EQ(m.cpu.a[7], stack_top);
    EXPECT_EQ(m.cpu.pc, code);
    EXPECT_EQ(m.cpu.sr, 0x2700);
    EXPECT_FALSE(m.cpu.stopped);
    EXPECT_FALSE(m.cpu.halted);
}

TEST(m68k_reset, changing_state_swaps_the_stack_pointers) {
    test_machine m;
    machine_start(m);
    m68k_set_usp(&m.cpu, 0x6000);
    m68k_set_sr(&m.cpu, 0x0000);
    EXPECT_EQ(m.cpu.a[7], 0x6000u);
    EXPECT_EQ(m68k_get_ssp(&m.cpu), stack_top);
    m68k_set_sr(&m.cpu, 0x2000);
    EXPECT_EQ(m.cpu.a[7], stack_top);
    EXPECT_EQ(m68k_get_usp(&m.cpu), 0x6000u);
}

// --- interrupts ----------------------------------------------------------------------

struct interrupt_case {
    int mask, level;
    bool taken;
};

// How a case is listed beside its test's name: what it is, not its bytes.
void PrintTo(const interrupt_case& c, std::ostream* out) {
    *out << "mask " << c.mask << ", level " << c.level << (c.taken ? ", taken" : ", not taken");
}

class m68k_interrupt : public ::testing::TestWithParam<interrupt_case> {};

TEST_P(m68k_interrupt, taken_only_above_the_mask_through_its_autovector) {
    const interrupt_case& c = GetParam();
    test_machine m;
    machine_start(m);
    load(m, code, {op_nop, op_nop});
    m68k_set_sr(&m.cpu, uint16_t(0x2000 | c.mask << 8 | 0x1F));
    m68k_set_interrupt_level(&m.cpu, c.level);
    int cycles = m68k_step(&m.cpu);
    if (!c.taken) {
        EXPECT_EQ(m.cpu.pc, code + 2) << "the NOP ran instead";
        return;
    }
    EXPECT_EQ(m.cpu.pc, handler(vec_autovector + c.level));
    EXPECT_EQ(m.cpu.sr, 0x2000 | c.level << 8 | 0x1F) << "S set, mask raised to the level";
    EXPECT_EQ(frame_pc(m), code);
    EXPECT_EQ(frame_sr(m), 0x2000 | c.mask << 8 | 0x1F);
    EXPECT_EQ(cycles, 44);
}

INSTANTIATE_TEST_SUITE_P(levels, m68k_interrupt,
                         ::testing::Values(interrupt_case{0, 1, true}, interrupt_case{0, 0, false},
                                           interrupt_case{3, 3, false}, interrupt_case{3, 4, true},
                                           interrupt_case{5, 2, false}, interrupt_case{6, 7, true},
                                           interrupt_case{7, 6, false}, interrupt_case{7, 7, true}),
                         [](const ::testing::TestParamInfo<interrupt_case>& level_case) {
                             return "mask" + std::to_string(level_case.param.mask) + "_level" +
                                    std::to_string(level_case.param.level);
                         });

TEST(m68k_interrupt_level7, is_taken_once_per_rise_even_when_masked) {
    test_machine m;
    machine_start(m);
    load(m, code, {op_nop, op_nop, op_nop, op_nop});
    m68k_set_interrupt_level(&m.cpu, 7); // the mask is 7 after reset
    m68k_step(&m.cpu);
    ASSERT_EQ(m.cpu.pc, handler(vec_autovector + 7));
    m68k_step(&m.cpu); // RTE, back to mask 7 with the level still 7
    EXPECT_EQ(m.cpu.pc, code);
    m68k_step(&m.cpu);
    EXPECT_EQ(m.cpu.pc, code + 2) << "a level held at 7 is not taken again";
    m68k_set_interrupt_level(&m.cpu, 7);
    m68k_step(&m.cpu);
    EXPECT_EQ(m.cpu.pc, code + 4) << "setting the same level is no new rise";
    m68k_set_interrupt_level(&m.cpu, 0);
    m68k_set_interrupt_level(&m.cpu, 7);
    m68k_step(&m.cpu);
    EXPECT_EQ(m.cpu.pc, handler(vec_autovector + 7));
    EXPECT_EQ(frame_pc(m), code + 4);
}

TEST(m68k_stop, waits_until_an_interrupt_above_its_mask) {
    test_machine m;
    machine_start(m);
    load(m, code, {op_stop, 0x2300, op_nop});
    m68k_step(&m.cpu);
    ASSERT_TRUE(m.cpu.stopped);
    EXPECT_EQ(m.cpu.sr, 0x2300);
    m68k_set_interrupt_level(&m.cpu, 3);
    for (int i = 0; i < 3; ++i) EXPECT_GT(m68k_step(&m.cpu), 0);
    EXPECT_TRUE(m.cpu.stopped) << "level 3 does not pass mask 3";
    EXPECT_EQ(m.cpu.pc, code + 4);

    int64_t before = m.cpu.cycles;
    int64_t ran = m68k_run(&m.cpu, 1000);
    EXPECT_GE(ran, 1000) << "a stopped core idles through the budget";
    EXPECT_EQ(m.cpu.cycles - before, ran);
    EXPECT_TRUE(m.cpu.stopped);

    m68k_set_interrupt_level(&m.cpu, 4);
    m68k_step(&m.cpu);
    EXPECT_FALSE(m.cpu.stopped);
    EXPECT_EQ(m.cpu.pc, handler(vec_autovector + 4));
    EXPECT_EQ(frame_pc(m), code + 4) << "returns to the instruction after STOP";
    m68k_set_interrupt_level(&m.cpu, 0);
    m68k_step(&m.cpu); // RTE
    m68k_step(&m.cpu);
    EXPECT_EQ(m.cpu.pc, code + 6) << "and carries on there";
}

TEST(m68k_stop, in_user_state_is_a_privilege_violation) {
    test_machine m;
    machine_start(m);
    load(m, code, {op_stop, 0x2000});
    m68k_set_sr(&m.cpu, 0x0000);
    m68k_step(&m.cpu);
    EXPECT_FALSE(m.cpu.stopped);
    EXPECT_EQ(m.cpu.pc, handler(vec_privilege));
}

// --- trace ---------------------------------------------------------------------------------

TEST(m68k_trace, follows_every_instruction_with_its_exception) {
    test_machine m;
    machine_start(m);
    load(m, code, {op_nop, op_nop, op_nop});
    m68k_set_sr(&m.cpu, 0xA700);
    m68k_step(&m.cpu);
    EXPECT_EQ(m.cpu.pc, code + 2);
    EXPECT_EQ(m68k_step(&m.cpu), 34);
    EXPECT_EQ(m.cpu.pc, handler(vec_trace));
    EXPECT_EQ(m.cpu.sr & 0x8000, 0) << "the handler runs untraced";
    EXPECT_EQ(frame_pc(m), code + 2);
    EXPECT_EQ(frame_sr(m), 0xA700);
    m68k_step(&m.cpu); // RTE: T is back on
    EXPECT_EQ(m.cpu.pc, code + 2);
    m68k_step(&m.cpu);
    EXPECT_EQ(m.cpu.pc, code + 4);
    m68k_step(&m.cpu);
    EXPECT_EQ(m.cpu.pc, handler(vec_trace));
    EXPECT_EQ(frame_pc(m), code + 4);
}

TEST(m68k_trace, starts_after_the_instruction_that_sets_t) {
    test_machine m;
    machine_start(m);
    load(m, code, {op_move_to_sr, 0xA700, op_nop, op_nop});
    m68k_step(&m.cpu);
    m68k_step(&m.cpu);
    EXPECT_EQ(m.cpu.pc, code + 6) << "the first traced instruction runs";
    m68k_step(&m.cpu);
    EXPECT_EQ(m.cpu.pc, handler(vec_trace));
    EXPECT_EQ(frame_pc(m), code + 6);
}

TEST(m68k_trace, is_not_taken_after_an_illegal_instruction) {
    test_machine m;
    machine_start(m);
    load(m, code, {op_illegal});
    load(m, handler(vec_illegal), {op_nop});
    m68k_set_sr(&m.cpu, 0xA700);
    m68k_step(&m.cpu);
    EXPECT_EQ(m.cpu.pc, handler(vec_illegal));
    m68k_step(&m.cpu);
    EXPECT_EQ(m.cpu.pc, handler(vec_illegal) + 2) << "the handler's NOP, no trace between";
}

// --- the run loop -----------------------------------------------------------------------------

// A loop of ordinary work: moves, adds, shifts, memory, a branch back.
void load_busy_loop(test_machine& m) {
    load(m, code,
         {
             0x41F8, 0x4000, // lea $4000,a0
             0x20C0,         // move.l d0,(a0)+
             0x3301,         // move.w d1,-(a1)
             0xD280,         // add.l d0,d1
             0xE789,         // lsl.l #3,d1
             0x1410,         // move.b (a0),d2
             0x5280,         // addq.l #1,d0
             0x60F2,         // bra.s to the move.l
         });
    m.cpu.a[1] = 0x6000;
}

TEST(m68k_run, runs_at_least_its_budget_and_at_most_one_instruction_more) {
    for (int64_t budget : {1, 4, 10, 99, 1000, 123457}) {
        test_machine m;
        machine_start(m);
        load_busy_loop(m);
        int64_t before = m.cpu.cycles;
        int64_t ran = m68k_run(&m.cpu, budget);
        EXPECT_GE(ran, budget);
        EXPECT_LT(ran, budget + 20) << "the longest instruction of the loop takes 16";
        EXPECT_EQ(m.cpu.cycles - before, ran);
    }
}

TEST(m68k_run, in_small_slices_matches_one_long_run) {
    test_machine a, b;
    machine_start(a);
    machine_start(b);
    load_busy_loop(a);
    load_busy_loop(b);
    m68k_run(&a.cpu, 50000);
    while (b.cpu.cycles < a.cpu.cycles) m68k_run(&b.cpu, 7);
    EXPECT_EQ(a.cpu.cycles, b.cpu.cycles);
    EXPECT_EQ(a.cpu.pc, b.cpu.pc);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(a.cpu.d[i], b.cpu.d[i]);
    EXPECT_EQ(visible_memory(a), visible_memory(b));
}

TEST(m68k_run, stops_at_a_double_bus_fault) {
    test_machine m;
    machine_start(m);
    load(m, code, {0x3080}); // move.w d0,(a0)
    m.cpu.a[0] = 0x3001;
    m.cpu.a[7] = 0x7001; // the frame of the address error cannot be written
    int64_t ran = m68k_run(&m.cpu, 10000);
    EXPECT_TRUE(m.cpu.halted);
    EXPECT_LT(ran, 10000);
    EXPECT_EQ(m68k_run(&m.cpu, 10000), 0) << "only a reset leaves the halt";
    m68k_reset(&m.cpu);
    EXPECT_FALSE(m.cpu.halted);
}

// Where the stack stood at each byte read through the callbacks.
std::vector<uintptr_t> frames_at_reads;
uint8_t note_frame_read8(void*, uint32_t) {
    frames_at_reads.push_back(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
    return 0;
}

// The handlers start each next instruction themselves; the stack must stay
// where it was however many instructions a run has chained, or a long run
// overflows it. A read through the callbacks right at a run's start and one
// after ten thousand instructions in fast RAM must find it at one depth.
TEST(m68k_run, keeps_the_stack_at_one_depth_however_long_it_runs) {
    test_machine m;
    machine_start(m, 0x8000);
    m.cpu.bus.read8 = note_frame_read8;
    load(m, code,
         {
             0x1039, 0x0000, 0x9000, // move.b $9000.l,d0 (beyond fast RAM)
             0x323C, 0x2710,         // move.w #9999,d1
             0x51C9, 0xFFFE,         // dbra d1,* (10,000 times)
             0x1039, 0x0000, 0x9000, // move.b $9000.l,d0
             0x60EA,                 // bra.s to the first move
         });
    frames_at_reads.clear();
    m68k_run(&m.cpu, 450000);
    ASSERT_GE(frames_at_reads.size(), 6u);
    for (size_t i = 1; i < frames_at_reads.size(); ++i)
        EXPECT_EQ(frames_at_reads[i], frames_at_reads[0]) << "read " << i;
}

TEST(m68k_run, ends_after_the_instruction_whose_access_asks_for_the_end) {
    test_machine m;
    machine_start(m, 0x8000);
    load(m, code, {op_nop, 0x33C0, 0x0000, 0x9000, op_nop, op_nop}); // move.w d0,$9000.l
    m.end_run_on_write = 0x9000;
    int64_t ran = m68k_run(&m.cpu, 10000);
    EXPECT_TRUE(m.cpu.end_run);
    EXPECT_FALSE(m.cpu.halted);
    EXPECT_EQ(m.cpu.pc, code + 8) << "the move completed, nothing after it ran";
    EXPECT_EQ(ran, 4 + 16);
    m.end_run_on_write = 0xFFFFFFFF;
    EXPECT_EQ(m68k_run(&m.cpu, 8), 8) << "the next run carries on";
    EXPECT_EQ(m.cpu.pc, code + 12);
    EXPECT_FALSE(m.cpu.end_run);
}

TEST(m68k_run, an_address_error_enters_its_handler_and_carries_on) {
    test_machine m;
    machine_start(m);
    load(m, code, {0x3080});               // move.w d0,(a0)
    load(m, handler(3), {0x7007, 0x60FE}); // moveq #7,d0; bra.s *
    m.cpu.a[0] = 0x3001;
    m68k_run(&m.cpu, 500);
    EXPECT_EQ(m.cpu.d[0], 7u);
    EXPECT_EQ(m.cpu.pc, handler(3) + 2);
    uint32_t sp = m.cpu.a[7];
    EXPECT_EQ(sp, stack_top - 14);
    EXPECT_EQ(get32(m, sp + 2), 0x3001u) << "the access address";
    EXPECT_EQ(get16(m, sp + 6), 0x3080) << "the instruction";
    EXPECT_EQ(get16(m, sp) & 0x1F, 0x05) << "a write, in supervisor data space";
}

TEST(m68k_run, an_odd_exception_vector_ends_in_the_address_error_handler) {
    test_machine m;
    machine_start(m);
    load(m, code, {op_illegal});
    put32(m, 4 * vec_illegal, 0x3001);
    int cycles = m68k_step(&m.cpu);
    EXPECT_FALSE(m.cpu.halted);
    EXPECT_EQ(m.cpu.pc, handler(3));
    EXPECT_GT(cycles, 50);
    EXPECT_LT(cycles, 200);
    EXPECT_EQ(get32(m, m.cpu.a[7] + 2), 0x3001u) << "the odd handler address";
}

TEST(m68k_reset_instruction, resets_the_devices_only) {
    test_machine m;
    machine_start(m);
    load(m, code, {op_reset});
    m.cpu.d[3] = 0x1234;
    EXPECT_EQ(m68k_step(&m.cpu), 132);
    EXPECT_EQ(m.device_resets, 1);
    EXPECT_EQ(m.cpu.d[3], 0x1234u);
    EXPECT_EQ(m.cpu.pc, code + 2);
}

// Within one run, whatever an instruction changes that the run loop leaves to
// its slow path (the interrupt mask, T, the level the devices present) is
// seen before the next instruction, with no call between.
struct run_change_case {
    const char* name;
    std::vector<uint16_t> program;
    uint16_t sr_before; // set before the run
    int level_on_reset; // the level the devices present once RESET pulses them, or -1
    int level;          // presented before the run
    int64_t budget;     // cycles: the change, the next instruction and the exception in one run
    uint32_t pc_after, frame_pc;
};

void PrintTo(const run_change_case& c, std::ostream* out) {
    *out << c.name;
}

class m68k_run_sees : public ::testing::TestWithParam<run_change_case> {};

void raise_level_on_reset(void* c) {
    auto* m = static_cast<test_machine*>(c);
    ++m->device_resets;
    m68k_set_interrupt_level(&m->cpu, int(m->cpu.d[7]));
}

TEST_P(m68k_run_sees, what_an_instruction_changed_before_the_next) {
    const run_change_case& c = GetParam();
    test_machine m;
    machine_start(m);
    uint32_t a = code;
    for (uint16_t w : c.program) put16(m, a, w), a += 2;
    m68k_set_sr(&m.cpu, c.sr_before);
    m68k_set_interrupt_level(&m.cpu, c.level);
    if (c.level_on_reset >= 0) {
        m.cpu.bus.reset_devices = raise_level_on_reset;
        m.cpu.d[7] = uint32_t(c.level_on_reset);
    }
    m68k_run(&m.cpu, c.budget);
    EXPECT_EQ(m.cpu.pc, c.pc_after);
    EXPECT_EQ(frame_pc(m), c.frame_pc);
}

// Each budget is the change's own cycles and one more: the next instruction
// starts inside the same run.
const run_change_case run_changes[] = {
    // MOVE to SR (16 cycles with its word) opens the mask to a level 3 already there.
    {"move_to_sr_opens_the_mask",
     {op_move_to_sr, 0x2000, op_nop},
     0x2700,
     -1,
     3,
     17,
     handler(vec_autovector + 3),
     code + 4},
    // ANDI to SR (20) the same for level 5.
    {"andi_to_sr_opens_the_mask",
     {0x027C, 0xF8FF, op_nop},
     0x2700,
     -1,
     5,
     21,
     handler(vec_autovector + 5),
     code + 4},
    // MOVE to SR sets T: the NOP after it (4) is traced.
    {"move_to_sr_sets_trace",
     {op_move_to_sr, 0xA700, op_nop, op_nop},
     0x2700,
     -1,
     0,
     21,
     handler(vec_trace),
     code + 6},
    // RESET (132) pulses the devices, which raise level 4 over mask 0.
    {"reset_raises_the_level",
     {op_reset, op_nop},
     0x2000,
     4,
     0,
     133,
     handler(vec_autovector + 4),
     code + 2},
};

INSTANTIATE_TEST_SUITE_P(changes, m68k_run_sees, ::testing::ValuesIn(run_changes),
                         [](const ::testing::TestParamInfo<run_change_case>& change) {
                             return std::string(change.param.name);
                         });

// --- the bus paths --------------------------------------------------------------------------

// Bytes, words, longs, MOVEM and read-modify-write, over an area that the
// boundary of fast RAM can cut anywhere.
void load_memory_workout(test_machine& m) {
    load(m, code,
         {
             0x41F8, 0x3FF8,         // lea $3ff8,a0
             0x203C, 0x1234, 0x5678, // move.l #$12345678,d0
             0x7E0F,                 // moveq #15,d7
             0x20C0,                 // loop: move.l d0,(a0)+
             0x30C0,                 // move.w d0,(a0)+
             0x10C0,                 // move.b d0,(a0)+
             0x5288,                 // addq.l #1,a0
             0xEB98,                 // rol.l #5,d0
             0xD087,                 // add.l d7,d0
             0x51CF, 0xFFF2,         // dbra d7,loop
             0x41F8, 0x3FF8,         // lea $3ff8,a0
             0x4CD8, 0x007E,         // movem.l (a0)+,d1-d6
             0x48E7, 0x7E00,         // movem.l d1-d6,-(a7)
             0xB390,                 // eor.l d1,(a0)
             0x4650,                 // not.w (a0)
             0x1228, 0x0003,         // move.b 3(a0),d1
             0xE3E8, 0x0004,         // lsl.w 4(a0)
             0x60FE,                 // bra.s *
         });
}

class m68k_fast_ram : public ::testing::TestWithParam<uint32_t> {};

// Also: every write into fast RAM marks its page (a search for repeating
// music rehashes only those), the half of a word that falls in fast RAM too;
// reads and the callbacks' memory mark nothing.
TEST_P(m68k_fast_ram, gives_the_same_machine_as_the_callbacks) {
    test_machine reference, fast;
    machine_start(reference, 0);
    machine_start(fast, GetParam());
    load_memory_workout(reference);
    load_memory_workout(fast);
    constexpr uint32_t page = 1u << m68k_written_page_bits;
    std::vector<uint8_t> reference_marks(ram_size / page), fast_marks(ram_size / page);
    reference.cpu.bus.fast_ram_written = reference_marks.data();
    fast.cpu.bus.fast_ram_written = fast_marks.data();
    const std::vector<uint8_t> before = visible_memory(fast);
    for (int i = 0; i < 400; ++i) {
        int expected = m68k_step(&reference.cpu);
        ASSERT_EQ(m68k_step(&fast.cpu), expected) << "step " << i;
        ASSERT_EQ(fast.cpu.pc, reference.cpu.pc) << "step " << i;
    }
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(fast.cpu.d[i], reference.cpu.d[i]) << "D" << i;
        EXPECT_EQ(fast.cpu.a[i], reference.cpu.a[i]) << "A" << i;
    }
    EXPECT_EQ(fast.cpu.sr, reference.cpu.sr);
    EXPECT_EQ(visible_memory(fast), visible_memory(reference));
    EXPECT_EQ(fast.callbacks_into_fast_ram, 0);
    EXPECT_NE(get32(reference, 0x3FF8), 0u) << "the workout wrote memory";
    const std::vector<uint8_t> after = visible_memory(fast);
    int marked = 0;
    for (uint32_t p = 0; p < ram_size / page; ++p) {
        bool changed = false;
        for (uint32_t a = p * page; a < (p + 1) * page && a < GetParam(); ++a)
            changed = changed || after[a] != before[a];
        EXPECT_EQ(fast_marks[p] != 0, changed) << "page $" << std::hex << p * page;
        marked += fast_marks[p];
    }
    if (GetParam() == ram_size) {
        EXPECT_GE(marked, 3) << "the workout's pages and the stack's";
    }
    EXPECT_EQ(reference_marks, std::vector<uint8_t>(ram_size / page)) << "no fast RAM, no marks";
}

// Fast RAM all over, none of the code, and boundaries inside words and longs.
INSTANTIATE_TEST_SUITE_P(sizes, m68k_fast_ram,
                         ::testing::Values(ram_size, 0x0800u, 0x1001u, 0x3FFBu, 0x4001u, 0x4002u),
                         [](const ::testing::TestParamInfo<uint32_t>& size_case) {
                             return "size" + std::to_string(size_case.param);
                         });

// --- decoding ---------------------------------------------------------------------------------

struct refused_case {
    uint16_t opcode;
    int vector;
    const char* what;
};

void PrintTo(const refused_case& c, std::ostream* out) {
    *out << c.what;
}

std::string refused_name(const ::testing::TestParamInfo<refused_case>& info) {
    char name[16];
    std::snprintf(name, sizeof name, "op%04X", info.param.opcode);
    return name;
}

class m68k_decode : public ::testing::TestWithParam<refused_case> {};

TEST_P(m68k_decode, refuses_what_a_68000_does_not_have) {
    const refused_case& c = GetParam();
    test_machine m;
    machine_start(m);
    load(m, code, {c.opcode, 0x0000, 0x0000});
    m68k_step(&m.cpu);
    EXPECT_EQ(m.cpu.pc, handler(c.vector)) << c.what;
    EXPECT_EQ(frame_pc(m), code) << "the frame points at the refused opcode";
}

INSTANTIATE_TEST_SUITE_P(
    opcodes, m68k_decode,
    ::testing::Values(refused_case{0x4AFC, vec_illegal, "ILLEGAL"},
                      refused_case{0xA123, vec_line_a, "line A"},
                      refused_case{0xF200, vec_line_f, "line F"},
                      refused_case{0x4E7A, vec_illegal, "MOVEC (68010)"},
                      refused_case{0x4E74, vec_illegal, "RTD (68010)"},
                      refused_case{0x42C0, vec_illegal, "MOVE from CCR (68010)"},
                      refused_case{0x49C0, vec_illegal, "EXTB.L (68020)"},
                      refused_case{0x4C00, vec_illegal, "MULS.L (68020)"},
                      refused_case{0xE8C0, vec_illegal, "BFTST (68020)"},
                      refused_case{0x7100, vec_illegal, "MOVEQ with bit 8 set"},
                      refused_case{0x0C3A, vec_illegal, "CMPI to (d16,PC) (68020)"},
                      refused_case{0x4A3C, vec_illegal, "TST #imm (68020)"},
                      refused_case{0x25C0, vec_illegal, "MOVE.L D0,(d16,PC)"},
                      refused_case{0x1008, vec_illegal, "MOVE.B A0,D0"},
                      refused_case{0x06C0, vec_illegal, "RTM/CALLM (68020)"}),
    refused_name);

struct privileged_case {
    std::initializer_list<uint16_t> words;
    const char* what;
};

TEST(m68k_privilege, user_state_cannot_run_supervisor_instructions) {
    const privileged_case cases[] = {
        {{op_move_to_sr, 0x2700}, "MOVE to SR"},
        {{0x027C, 0xF8FF}, "ANDI to SR"},
        {{0x007C, 0x0700}, "ORI to SR"},
        {{0x0A7C, 0x2000}, "EORI to SR"},
        {{0x4E60}, "MOVE A0,USP"},
        {{0x4E68}, "MOVE USP,A0"},
        {{op_rte}, "RTE"},
        {{op_reset}, "RESET"},
        {{op_stop, 0x2700}, "STOP"},
    };
    for (const privileged_case& c : cases) {
        test_machine m;
        machine_start(m);
        load(m, code, c.words);
        m68k_set_sr(&m.cpu, 0x0000);
        EXPECT_EQ(m68k_step(&m.cpu), 34) << c.what;
        EXPECT_EQ(m.cpu.pc, handler(vec_privilege)) << c.what;
        EXPECT_EQ(frame_pc(m), code) << c.what;
        EXPECT_EQ(frame_sr(m), 0x0000) << c.what;
        EXPECT_EQ(m.device_resets, 0) << c.what;
    }
}

// --- Z across multi-precision arithmetic -----------------------------------------

// ADDX, SUBX, NEGX and the BCD instructions only ever clear Z, so that a
// number of many words is zero only if every word was. A random sample of
// cases seldom has a zero result, so the rule is held here.
struct keeps_z_case {
    uint16_t opcode; // Dy is D1, Dx D0
    uint32_t d0, d1;
    bool x; // with this X the result is zero; with the other, not
    const char* what;
};

TEST(m68k_extended_arithmetic, only_ever_clears_z) {
    const keeps_z_case cases[] = {
        {0xD101, 0xFF, 0, true, "ADDX.B D1,D0"},
        {0xD141, 0xFFFF, 0, true, "ADDX.W D1,D0"},
        {0xD181, 0xFFFFFFFF, 0, true, "ADDX.L D1,D0"},
        {0x9101, 1, 0, true, "SUBX.B D1,D0"},
        {0x9141, 1, 0, true, "SUBX.W D1,D0"},
        {0x9181, 1, 0, true, "SUBX.L D1,D0"},
        {0x4000, 0, 0, false, "NEGX.B D0"},
        {0x4040, 0, 0, false, "NEGX.W D0"},
        {0x4080, 0, 0, false, "NEGX.L D0"},
        {0xC101, 0x99, 0, true, "ABCD D1,D0"},
        {0x8101, 1, 0, true, "SBCD D1,D0"},
        {0x4800, 0, 0, false, "NBCD D0"},
    };
    constexpr uint16_t x_flag = 0x10, z_flag = 0x04;
    for (const keeps_z_case& c : cases) {
        for (bool z_before : {false, true}) {
            for (bool zero_result : {true, false}) {
                test_machine m;
                machine_start(m);
                load(m, code, {c.opcode});
                m.cpu.d[0] = c.d0;
                m.cpu.d[1] = c.d1;
                const bool x = zero_result ? c.x : !c.x;
                m68k_set_sr(&m.cpu, uint16_t(0x2700 | (x ? x_flag : 0) | (z_before ? z_flag : 0)));
                m68k_step(&m.cpu);
                const uint32_t size_mask = (c.opcode & 0x00C0) == 0x0080   ? 0xFFFFFFFF
                                           : (c.opcode & 0x00C0) == 0x0040 ? 0xFFFF
                                                                           : 0xFF;
                const std::string where = std::string(c.what) +
                                          (z_before ? ", Z set" : ", Z clear") +
                                          (zero_result ? ", a zero result" : ", a result not zero");
                ASSERT_EQ((m.cpu.d[0] & size_mask) == 0, zero_result) << where;
                EXPECT_EQ((m.cpu.sr & z_flag) != 0, z_before && zero_result) << where;
            }
        }
    }
}

// Every opcode, with random operands and registers, must decode to something
// and leave the core in a state it can go on from; the bus callbacks check
// their addresses, and the sanitizer builds watch the rest.
TEST(m68k_decode, survives_every_opcode_with_random_operands) {
    std::mt19937 random(68000);
    test_machine m;
    for (uint32_t opcode = 0; opcode < 0x10000; ++opcode) {
        machine_start(m, (opcode & 1) ? ram_size : 0);
        put16(m, code, uint16_t(opcode));
        for (uint32_t a = code + 2; a < code + 12; a += 2) put16(m, a, uint16_t(random()));
        for (uint32_t& r : m.cpu.d) r = random();
        for (int i = 0; i < 7; ++i) m.cpu.a[i] = random();
        m68k_set_sr(&m.cpu, uint16_t(random()) & 0x271F);
        // Two steps: the opcode, then whatever it left (an odd stack may halt).
        for (int step = 0; step < 2; ++step) {
            int cycles = m68k_step(&m.cpu);
            ASSERT_TRUE(cycles > 0 || m.cpu.halted) << std::hex << opcode;
            ASSERT_EQ(m.cpu.pc & 1, 0u) << std::hex << opcode;
        }
    }
}

} // namespace
