// The core's state changes: reset, the step and run loops, exception entry
// and interrupts. Instructions live in the m68k_ops_*.cpp files.
#include "engine/m68k/m68k_private.h"

#include <csetjmp>

// --- the bus beyond fast RAM -----------------------------------------------------

// A callback may end the run or change the interrupt level: the run loop
// looks again after each.
uint32_t m68k_bus_read8_slow(m68k_state* cpu, uint32_t a) {
    if (!cpu->bus.read8) return 0xFF;
    m68k_attend(cpu);
    return cpu->bus.read8(cpu->bus.context, a);
}

uint32_t m68k_bus_read16_slow(m68k_state* cpu, uint32_t a) {
    if (a < cpu->bus.fast_ram_size)
        return uint32_t(cpu->bus.fast_ram[a]) << 8 | m68k_bus_read8_slow(cpu, a + 1);
    if (!cpu->bus.read16) return 0xFFFF;
    m68k_attend(cpu);
    return cpu->bus.read16(cpu->bus.context, a);
}

void m68k_bus_write8_slow(m68k_state* cpu, uint32_t a, uint32_t v) {
    m68k_attend(cpu);
    if (cpu->bus.write8) cpu->bus.write8(cpu->bus.context, a, uint8_t(v));
}

void m68k_bus_write16_slow(m68k_state* cpu, uint32_t a, uint32_t v) {
    if (a < cpu->bus.fast_ram_size) {
        cpu->bus.fast_ram[a] = uint8_t(v >> 8);
        m68k_mark_written(cpu, a);
        m68k_bus_write8_slow(cpu, a + 1, v);
        return;
    }
    m68k_attend(cpu);
    if (cpu->bus.write16) cpu->bus.write16(cpu->bus.context, a, uint16_t(v));
}

// --- status register and stacks ------------------------------------------------

void m68k_set_sr(m68k_state* cpu, uint16_t sr) {
    sr &= m68k_sr_bits;
    m68k_attend(cpu); // T or the interrupt mask may have changed
    if ((sr ^ cpu->sr) & m68k_sr_s) {
        if (sr & m68k_sr_s) {
            cpu->usp = cpu->a[7];
            cpu->a[7] = cpu->ssp;
        } else {
            cpu->ssp = cpu->a[7];
            cpu->a[7] = cpu->usp;
        }
    }
    cpu->sr = sr;
}

// While the CPU is in user mode the `usp` field is out of date and a[7] has the real value; the
// same holds for `ssp` in supervisor mode.
uint32_t m68k_get_usp(const m68k_state* cpu) {
    return m68k_supervisor(cpu) ? cpu->usp : cpu->a[7];
}

uint32_t m68k_get_ssp(const m68k_state* cpu) {
    return m68k_supervisor(cpu) ? cpu->a[7] : cpu->ssp;
}

void m68k_set_usp(m68k_state* cpu, uint32_t value) {
    if (m68k_supervisor(cpu))
        cpu->usp = value;
    else
        cpu->a[7] = value;
}

void m68k_set_ssp(m68k_state* cpu, uint32_t value) {
    if (m68k_supervisor(cpu))
        cpu->a[7] = value;
    else
        cpu->ssp = value;
}

// --- exceptions ----------------------------------------------------------------

[[noreturn]] static void m68k_resume(m68k_state* cpu) {
    // Jumps back to the setjmp in m68k_step or m68k_run, so it needs one of them active on the
    // call stack. The functions in between are abandoned, so nothing in them may rely on code
    // after the fault.
    std::longjmp(*static_cast<std::jmp_buf*>(cpu->fault_resume), 1);
}

// Supervisor state with tracing off, as every exception begins; returns the old SR.
static uint16_t m68k_enter_supervisor(m68k_state* cpu) {
    // The old SR is kept before the change because the callers push it. Setting S through
    // m68k_set_sr also switches a[7], which puts those pushes on the supervisor stack.
    uint16_t old = cpu->sr;
    m68k_set_sr(cpu, uint16_t((old | m68k_sr_s) & ~m68k_sr_t));
    cpu->stopped = false;
    return old;
}

static uint32_t m68k_read_vector(m68k_state* cpu, int vector) {
    uint32_t address = uint32_t(vector) * 4;
    uint32_t hi = m68k_bus_read16(cpu, address);
    return hi << 16 | m68k_bus_read16(cpu, address + 2);
}

// Adds no cycles itself; the callers do so afterwards. If the handler's address is odd, the
// address error does not return here and the callers' addition is skipped.
void m68k_exception(m68k_state* cpu, int vector, uint32_t pushed_pc) {
    uint16_t old = m68k_enter_supervisor(cpu);
    m68k_push32(cpu, pushed_pc);
    m68k_push16(cpu, old);
    cpu->pc = m68k_read_vector(cpu, vector);
    if (cpu->pc & 1)
        m68k_address_error(cpu, cpu->pc,
                           m68k_access_read | m68k_access_program | m68k_access_not_instruction,
                           cpu->pc, cpu->ir);
}

void m68k_address_error(m68k_state* cpu, uint32_t address, uint32_t access, uint32_t pushed_pc,
                        uint16_t ir, int extra_cycles) {
    if (cpu->in_group0) {
        // A fault while building the frame of another: the 68000 gives up.
        cpu->halted = true;
        cpu->stopped = false;
        m68k_resume(cpu);
    }
    cpu->in_group0 = true;
    cpu->trace_pending = false;
    // Inside an instruction PC is at most its ten bytes on; a fault while
    // entering an exception has moved it elsewhere.
    uint32_t fetched = cpu->pc - cpu->instruction_pc;
    // Worked out before the vector replaces PC. Two words fetched are 4 bytes and add 8 cycles; a
    // PC behind instruction_pc wraps to a huge number and adds nothing.
    int cycles = m68k_address_error_cycles + (fetched <= 10 ? 2 * int(fetched) : 0) + extra_cycles;
    uint16_t old = m68k_enter_supervisor(cpu);
    // The upper eleven bits come from the opcode, and 4 marks a fault raised in supervisor state,
    // judged by the SR from before the switch.
    uint32_t status = (ir & 0xFFE0u) | access | (old & m68k_sr_s ? 4u : 0u);
    // The frame is 14 bytes with the status word on top. An address error raised by one of these
    // pushes re-enters this function with in_group0 set and halts the CPU.
    m68k_push32(cpu, pushed_pc);
    m68k_push16(cpu, old);
    m68k_push16(cpu, ir);
    m68k_push32(cpu, address);
    m68k_push16(cpu, status);
    cpu->pc = m68k_read_vector(cpu, m68k_vector_address_error);
    // An odd address for the address error handler itself cannot be handled by that handler, so
    // the CPU halts.
    if (cpu->pc & 1) {
        cpu->halted = true;
        m68k_resume(cpu);
    }
    cpu->cycles += cycles;
    cpu->in_group0 = false;
    m68k_resume(cpu);
}

// The saved PC is that of the refused instruction, not the next one. It did not execute, so its
// pending trace is dropped.
void m68k_privilege_violation(m68k_state* cpu) {
    cpu->trace_pending = false;
    m68k_exception(cpu, m68k_vector_privilege, cpu->instruction_pc);
    cpu->cycles += m68k_exception_cycles;
}

void m68k_illegal(m68k_state* cpu, uint32_t opcode) {
    int vector = m68k_vector_illegal;
    // The top four bits choose the vector: $A123 goes to line A, $F200 to line F and $4AFC to the
    // illegal instruction vector.
    if ((opcode & 0xF000) == 0xA000)
        vector = m68k_vector_line_a;
    else if ((opcode & 0xF000) == 0xF000)
        vector = m68k_vector_line_f;
    cpu->trace_pending = false;
    m68k_exception(cpu, vector, cpu->instruction_pc);
    cpu->cycles += m68k_exception_cycles;
}

// --- interrupts ------------------------------------------------------------------

// The level to take now, or 0: above the mask, or a fresh rise to 7.
static int m68k_interrupt_due(const m68k_state* cpu) {
    int level = cpu->interrupt_level;
    // Level 7 is not above a mask of 7, so nmi_pending is what lets it through there.
    if (level > m68k_interrupt_mask(cpu->sr)) return level;
    if (cpu->nmi_pending) return 7;
    return 0;
}

static void m68k_take_interrupt(m68k_state* cpu, int level) {
    // Cleared on entry so that a level held at 7 interrupts once under a mask of 7, not before
    // every instruction.
    if (level == 7) cpu->nmi_pending = false;
    uint16_t old = m68k_enter_supervisor(cpu);
    // The mask rises to the level being served, so the same level cannot interrupt its own handler
    // until it lowers the mask. The SR pushed below still has the old mask.
    cpu->sr = uint16_t((cpu->sr & ~m68k_sr_interrupt_mask) | (level << 8));
    m68k_push32(cpu, cpu->pc);
    m68k_push16(cpu, old);
    cpu->pc = m68k_read_vector(cpu, m68k_vector_autovector + level);
    cpu->cycles += m68k_interrupt_cycles;
    if (cpu->pc & 1)
        m68k_address_error(cpu, cpu->pc,
                           m68k_access_read | m68k_access_program | m68k_access_not_instruction,
                           cpu->pc, cpu->ir);
}

void m68k_set_interrupt_level(m68k_state* cpu, int level) {
    if (level < 0) level = 0;
    if (level > 7) level = 7;
    if (level == 7 && cpu->interrupt_level != 7) cpu->nmi_pending = true;
    if (level != 7) cpu->nmi_pending = false;
    cpu->interrupt_level = level;
    m68k_attend(cpu);
}

// --- reset and execution -----------------------------------------------------------

void m68k_reset(m68k_state* cpu) {
    for (uint32_t& r : cpu->d) r = 0;
    for (uint32_t& r : cpu->a) r = 0;
    cpu->usp = 0;
    cpu->sr = m68k_sr_s | m68k_sr_interrupt_mask;
    cpu->interrupt_level = 0;
    cpu->stopped = false;
    cpu->halted = false;
    cpu->end_run = false;
    cpu->trace_pending = false;
    cpu->nmi_pending = false;
    cpu->in_group0 = false;
    cpu->ir = 0;
    cpu->ssp = m68k_read_vector(cpu, 0);
    cpu->a[7] = cpu->ssp;
    cpu->pc = m68k_read_vector(cpu, 1);
    cpu->instruction_pc = cpu->pc;
    cpu->cycles = 0;
    m68k_attend(cpu);
}

// Anything but a plain instruction: halt, the end of the run, trace,
// interrupts, STOP, an odd PC.
static bool m68k_needs_attention(const m68k_state* cpu) {
    // Joined with | and not || so that the common case costs one branch per instruction; the
    // operands have no side effects.
    return cpu->halted | cpu->end_run | cpu->stopped | cpu->trace_pending | cpu->nmi_pending |
           ((cpu->sr & m68k_sr_t) != 0) | ((cpu->pc & 1) != 0) |
           (cpu->interrupt_level > m68k_interrupt_mask(cpu->sr));
}

// The instruction at PC, and those after it while the run goes on (see
// m68k_threaded).
static inline void m68k_execute(m68k_state* cpu) {
    const uint32_t opcode = m68k_start_instruction(cpu);
    m68k_table[opcode](cpu, opcode, cpu->pc, cpu->cycles);
}

// One step of the slow path: whatever comes before the next instruction, or the
// instruction itself when nothing does.
static void m68k_step_slow(m68k_state* cpu) {
    // The order of the checks matters: the trace of the last instruction comes before interrupts,
    // and interrupts come before STOP because they are what ends it. Halted and stopped steps
    // still add 4 cycles, so time passes for the caller.
    if (cpu->halted) {
        cpu->cycles += 4;
        return;
    }
    if (cpu->trace_pending) {
        cpu->trace_pending = false;
        m68k_exception(cpu, m68k_vector_trace, cpu->pc);
        cpu->cycles += m68k_exception_cycles;
        return;
    }
    if (int level = m68k_interrupt_due(cpu)) {
        m68k_take_interrupt(cpu, level);
        return;
    }
    if (cpu->stopped) {
        cpu->cycles += 4;
        return;
    }
    if (cpu->pc & 1) {
        cpu->instruction_pc = cpu->pc;
        m68k_address_error(cpu, cpu->pc, m68k_access_read | m68k_access_program, cpu->pc, cpu->ir);
    }
    // Taken from SR before execution, so an instruction that clears T is still traced and one that
    // sets it is not.
    cpu->trace_pending = (cpu->sr & m68k_sr_t) != 0;
    m68k_execute(cpu);
}

int m68k_step(m68k_state* cpu) {
    const int64_t start = cpu->cycles;
    void* const outer = cpu->fault_resume;
    std::jmp_buf resume;
    cpu->fault_resume = &resume;
    // One instruction: the limit stays below any count, so that it starts no other.
    m68k_attend(cpu);
    if (setjmp(resume) == 0) m68k_step_slow(cpu);
    cpu->in_group0 = false;
    cpu->fault_resume = outer;
    return int(cpu->cycles - start);
}

// Kept apart from the setjmp in m68k_run, so that its state can live in registers.
// The limit stays low while anything needs the slow path, and is the run's
// end again once nothing does.
[[gnu::noinline]] static void m68k_run_until(m68k_state* cpu, int64_t end) {
    for (;;) {
        while (cpu->cycles < cpu->run_limit) m68k_execute(cpu);
        if (cpu->cycles >= end) return;
        if (!m68k_needs_attention(cpu)) {
            cpu->run_limit = end;
            continue;
        }
        if (cpu->halted || cpu->end_run) return;
        if (cpu->stopped && !m68k_interrupt_due(cpu) && !cpu->trace_pending) {
            // Nothing can wake the core before the caller changes the level.
            cpu->cycles = end;
            return;
        }
        m68k_step_slow(cpu);
    }
}

int64_t m68k_run(m68k_state* cpu, int64_t cycles) {
    const int64_t start = cpu->cycles;
    const int64_t end = start + cycles;
    void* const outer = cpu->fault_resume;
    std::jmp_buf resume;
    cpu->fault_resume = &resume;
    cpu->end_run = false;
    // An address error lands here with its handler entered; carry on. The
    // state may have been changed from outside since the last run.
    setjmp(resume);
    cpu->in_group0 = false;
    m68k_attend(cpu);
    const uint32_t fetched =
        cpu->bus.fast_ram_size < m68k_address_mask ? cpu->bus.fast_ram_size : m68k_address_mask;
    cpu->fetch_limit = fetched > 0 ? fetched - 1 : 0;
    m68k_run_until(cpu, end);
    cpu->fault_resume = outer;
    return cpu->cycles - start;
}
