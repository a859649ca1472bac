/* The same run as m68k_workload.cpp on another 68000 core (Musashi), for
 * vs_musashi.sh only: the core is built from the path the script is given and
 * is no part of this program. Same RAM, vectors, slices, end and output.
 *   musashi_workload IMAGE */
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "m68k.h"

#define RAM_SIZE (512 * 1024)
#define LOAD_ADDRESS 0x8000u
#define STACK_TOP 0x7FFF0u
#define END_ADDRESS 0xF00000u
/* Integer division: 7093790 / 50 gives 141875 cycles, the fraction dropped. */
#define SLICE (7093790 / 50)

static uint8_t ram[RAM_SIZE];
/* Set by the 16-bit write callback and tested by main between slices. */
static int ended;

/* The mask keeps the 68000's 24 address bits, so 0x01000010 reads ram[0x10]; beyond RAM a read
   gives all ones. */
unsigned int m68k_read_memory_8(unsigned int a) {
    a &= 0xFFFFFF;
    return a < RAM_SIZE ? ram[a] : 0xFF;
}
/* Built high byte first, as the 68000 stores words, whatever the host's byte order; testing a + 1
   keeps the second byte inside ram too. */
unsigned int m68k_read_memory_16(unsigned int a) {
    a &= 0xFFFFFF;
    return a + 1 < RAM_SIZE ? (unsigned)ram[a] << 8 | ram[a + 1] : 0xFFFF;
}
unsigned int m68k_read_memory_32(unsigned int a) {
    return m68k_read_memory_16(a) << 16 | m68k_read_memory_16(a + 2);
}
unsigned int m68k_read_disassembler_8(unsigned int a) { return m68k_read_memory_8(a); }
unsigned int m68k_read_disassembler_16(unsigned int a) { return m68k_read_memory_16(a); }
unsigned int m68k_read_disassembler_32(unsigned int a) { return m68k_read_memory_32(a); }
void m68k_write_memory_8(unsigned int a, unsigned int v) {
    a &= 0xFFFFFF;
    if (a < RAM_SIZE) ram[a] = (uint8_t)v;
}
/* A word stored at END_ADDRESS is the program's end signal. Ending the timeslice makes
   m68k_execute return early; otherwise the core would run on and change the state to be printed. */
void m68k_write_memory_16(unsigned int a, unsigned int v) {
    a &= 0xFFFFFF;
    if (a == END_ADDRESS) {
        ended = 1;
        m68k_end_timeslice();
        return;
    }
    if (a + 1 < RAM_SIZE) ram[a] = (uint8_t)(v >> 8), ram[a + 1] = (uint8_t)v;
}
/* High word first, so a long stored at END_ADDRESS ends the run through its first half. */
void m68k_write_memory_32(unsigned int a, unsigned int v) {
    m68k_write_memory_16(a, v >> 16);
    m68k_write_memory_16(a + 2, v & 0xFFFF);
}

static void put32(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)(v >> 24), p[1] = (uint8_t)(v >> 16), p[2] = (uint8_t)(v >> 8), p[3] = (uint8_t)v;
}

static double cpu_seconds(void) {
    struct timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    FILE* f = fopen(argv[1], "rb");
    if (f == NULL) return 1;
    size_t n = fread(ram + LOAD_ADDRESS, 1, RAM_SIZE - LOAD_ADDRESS, f);
    fclose(f);
    if (n == 0) return 1;
    /* The core takes its stack pointer from address 0 and its PC from 4 at reset, so both must be
       in place before m68k_pulse_reset. */
    put32(ram, STACK_TOP);
    put32(ram + 4, LOAD_ADDRESS);
    m68k_init();
    m68k_set_cpu_type(M68K_CPU_TYPE_68000);
    m68k_pulse_reset();
    m68k_execute(1); /* the reset's own cycles, which our count leaves out */

    /* Sums what m68k_execute reports as run, since a slice can end early or overrun within its
       last instruction. */
    long long cycles = 0;
    const double start = cpu_seconds();
    while (!ended) cycles += m68k_execute(SLICE);
    const double took = cpu_seconds() - start;

    printf("d");
    for (int r = 0; r < 8; ++r) printf(" %08x", m68k_get_reg(NULL, (m68k_register_t)(M68K_REG_D0 + r)));
    printf(" a");
    for (int r = 0; r < 8; ++r) printf(" %08x", m68k_get_reg(NULL, (m68k_register_t)(M68K_REG_A0 + r)));
    /* Same hash as ram_hash in m68k_workload.cpp, wrapping at 32 bits, so equal RAM prints equal
       values. */
    uint32_t h = 2166136261u;
    for (int i = 0; i < RAM_SIZE; ++i) h = (h ^ ram[i]) * 16777619u;
    printf(" sr %04x pc %06x cycles %lld ram %08x\n", m68k_get_reg(NULL, M68K_REG_SR),
           m68k_get_reg(NULL, M68K_REG_PC), cycles, h);
    printf("seconds %.6f\n", took);
    return 0;
}
