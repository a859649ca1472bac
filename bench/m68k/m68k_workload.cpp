// Runs workload.s once on our 68000 (512 KB of RAM, the program at $8000, in
// slices of a 50 Hz replay call's cycles) and prints the state it ends with
// and the CPU time the run took; vs_musashi.sh runs another core on the same
// program through musashi_workload.c and compares both.
//   m68k_workload [--image FILE]   (--image: write the program, to load at $8000)
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "engine/m68k/m68k.h"

extern const uint8_t bench_workload[];
extern const size_t bench_workload_size;

namespace {

constexpr uint32_t ram_size = 512 * 1024;
constexpr uint32_t load_address = 0x8000;
constexpr uint32_t stack_top = 0x7FFF0;
constexpr uint32_t end_address = 0xF00000;
constexpr int64_t slice = 7093790 / 50;

struct machine {
    std::vector<uint8_t> ram = std::vector<uint8_t>(ram_size);
    m68k_state cpu{};
    bool ended = false;
};

void write16(void* context, uint32_t address, uint16_t) {
    auto* m = static_cast<machine*>(context);
    if (address == end_address) {
        m->ended = true;
        m->cpu.end_run = true;
    }
}

void put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}

// FNV-1a over all of RAM.
uint32_t ram_hash(const std::vector<uint8_t>& ram) {
    uint32_t h = 2166136261u;
    for (uint8_t b : ram) h = (h ^ b) * 16777619u;
    return h;
}

double cpu_seconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "--image") == 0) {
        FILE* f = fopen(argv[2], "wb");
        if (f == nullptr ||
            fwrite(bench_workload, 1, bench_workload_size, f) != bench_workload_size ||
            fclose(f) != 0) {
            fprintf(stderr, "m68k_workload: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc != 1) {
        fprintf(stderr, "usage: m68k_workload [--image FILE]\n");
        return 2;
    }
    if (!m68k_init_tables()) return 1;
    static machine m;
    put32(&m.ram[0], stack_top);
    put32(&m.ram[4], load_address);
    memcpy(&m.ram[load_address], bench_workload, bench_workload_size);
    m.cpu.bus.context = &m;
    m.cpu.bus.fast_ram = m.ram.data();
    m.cpu.bus.fast_ram_size = ram_size;
    m.cpu.bus.write16 = write16;
    m68k_reset(&m.cpu);

    const double start = cpu_seconds();
    while (!m.ended && !m.cpu.halted) m68k_run(&m.cpu, slice);
    const double took = cpu_seconds() - start;

    const m68k_state& c = m.cpu;
    printf("d");
    for (uint32_t r : c.d) printf(" %08x", r);
    printf(" a");
    for (uint32_t r : c.a) printf(" %08x", r);
    printf(" sr %04x pc %06x cycles %lld ram %08x\n", c.sr, c.pc, static_cast<long long>(c.cycles),
           ram_hash(m.ram));
    printf("seconds %.6f\n", took);
    return m.ended ? 0 : 1;
}
