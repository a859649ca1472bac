// 68000 instructions per second on a fixed mix of moves, adds, logic, shifts,
// branches and memory accesses, all in fast RAM.
#include "engine/m68k/m68k.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr uint32_t ram_size = 512 * 1024;
constexpr uint32_t code = 0x1000;

const uint16_t mix[] = {
    0x41F9, 0x0000, 0x8000, // start: lea $8000,a0
    0x43F9, 0x0000, 0x9000, //        lea $9000,a1
    0x7E3F,                 //        moveq #63,d7
    0x2018,                 // loop:  move.l (a0)+,d0
    0xD280,                 //        add.l d0,d1
    0x32C1,                 //        move.w d1,(a1)+
    0xE689,                 //        lsr.l #3,d1
    0xB541,                 //        eor.w d2,d1
    0x5242,                 //        addq.w #1,d2
    0x0243, 0x07FF,         //        andi.w #$7ff,d3
    0xD641,                 //        add.w d1,d3
    0x1343, 0x0004,         //        move.b d3,4(a1)
    0xB242,                 //        cmp.w d2,d1
    0x6502,                 //        bcs.s skip
    0x9282,                 //        sub.l d2,d1
    0x4841,                 // skip:  swap d1
    0x51CF, 0xFFE0,         //        dbra d7,loop
    0x60CE,                 //        bra.s start
};

struct bench_machine {
    std::vector<uint8_t> ram = std::vector<uint8_t>(ram_size);
    m68k_state cpu{};
};

void bench_put16(bench_machine& m, uint32_t a, uint32_t v) {
    m.ram[a] = uint8_t(v >> 8);
    m.ram[a + 1] = uint8_t(v);
}

void bench_start(bench_machine& m) {
    m68k_init_tables();
    bench_put16(m, 0, 0);
    bench_put16(m, 2, 0x8000); // SSP
    bench_put16(m, 4, 0);
    bench_put16(m, 6, code); // PC
    uint32_t a = code;
    for (uint16_t w : mix) bench_put16(m, a, w), a += 2;
    for (uint32_t i = 0x8000; i < 0x9000; ++i) m.ram[i] = uint8_t(i * 37);
    m.cpu.bus.fast_ram = m.ram.data();
    m.cpu.bus.fast_ram_size = ram_size;
    m68k_reset(&m.cpu);
}

// Instructions and cycles of one pass of the outer loop, counted by stepping.
void bench_calibrate(double& instructions, double& cycles) {
    bench_machine m;
    bench_start(m);
    int steps = 0;
    int64_t total = 0;
    do {
        total += m68k_step(&m.cpu);
        ++steps;
    } while (m.cpu.pc != code);
    instructions = steps;
    cycles = double(total);
}

void bm_m68k_mix(benchmark::State& state) {
    double pass_instructions, pass_cycles;
    bench_calibrate(pass_instructions, pass_cycles);
    bench_machine m;
    bench_start(m);
    const int64_t slice = state.range(0);
    int64_t cycles = 0;
    for (auto _ : state) cycles += m68k_run(&m.cpu, slice);
    benchmark::DoNotOptimize(m.cpu.d[1]);
    double instructions = double(cycles) * pass_instructions / pass_cycles;
    state.counters["instructions/s"] =
        benchmark::Counter(instructions, benchmark::Counter::kIsRate, benchmark::Counter::kIs1000);
    // How many PAL 68000s (7,093,790 Hz) this core keeps up with.
    state.counters["realtime_x"] =
        benchmark::Counter(double(cycles) / 7093790.0, benchmark::Counter::kIsRate);
}

// Slices as the engine's machine might run them (a replay call) and a long one.
BENCHMARK(bm_m68k_mix)->Arg(20000)->Arg(1000000);

} // namespace

BENCHMARK_MAIN();
