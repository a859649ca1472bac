// m68k-conformance DIR: runs every single-instruction test vector file
// (*.json.bin) in DIR through the 68000 core on a flat 16 MB bus and reports
// the passes and failures per file.
#include "cli/cli.h"
#include "engine/byte_order.h"
#include "engine/m68k/m68k.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

namespace {

constexpr uint32_t file_magic = 0x1A3F5D71;
constexpr uint32_t test_magic = 0xABC12367;
constexpr uint32_t name_magic = 0x89ABCDEF;
constexpr uint32_t state_magic = 0x01234567;
constexpr uint32_t transactions_magic = 0x456789AB;
constexpr uint32_t ram_size = 1u << 24;
constexpr int names_shown = 3;

// The publishers mark these groups as less certain than the rest.
bool conformance_is_flagged(const std::string& group) {
    return group == "TAS" || group == "TRAPV";
}

struct conformance_word {
    uint32_t address;
    uint16_t data;
};

struct conformance_state {
    uint32_t regs[19]; // D0-D7, A0-A6, USP, SSP, SR, PC
    std::vector<conformance_word> ram;
};

struct conformance_case {
    std::string name;
    conformance_state initial, final;
    uint32_t cycles = 0;
};

// Little-endian reader over one file that refuses to run past its end.
struct conformance_reader {
    const std::vector<uint8_t>* data;
    size_t pos = 0;
    bool ok = true;

    uint32_t u32() {
        if (pos + 4 > data->size()) {
            ok = false;
            return 0;
        }
        const uint8_t* p = data->data() + pos;
        pos += 4;
        return byte_order_get_le32(p);
    }
    uint16_t u16() {
        if (pos + 2 > data->size()) {
            ok = false;
            return 0;
        }
        const uint8_t* p = data->data() + pos;
        pos += 2;
        return byte_order_get_le16(p);
    }
};

bool conformance_read_state(conformance_reader& r, conformance_state& s) {
    size_t start = r.pos;
    uint32_t size = r.u32();
    if (r.u32() != state_magic || !r.ok) return false;
    for (uint32_t& v : s.regs) v = r.u32();
    r.u32(); // the two prefetch words are in RAM as well
    r.u32();
    uint32_t count = r.u32();
    if (!r.ok || count > (r.data->size() - r.pos) / 6) return false;
    s.ram.resize(count);
    for (conformance_word& w : s.ram) {
        w.address = r.u32();
        w.data = r.u16();
    }
    r.pos = start + size;
    return r.ok && r.pos <= r.data->size();
}

bool conformance_read_case(conformance_reader& r, conformance_case& c) {
    size_t start = r.pos;
    uint32_t size = r.u32();
    if (r.u32() != test_magic || !r.ok || size < 8) return false;
    size_t end = start + size;

    size_t name_start = r.pos;
    uint32_t name_size = r.u32();
    if (r.u32() != name_magic) return false;
    uint32_t length = r.u32();
    if (!r.ok || length > r.data->size() - r.pos) return false;
    c.name.assign(reinterpret_cast<const char*>(r.data->data() + r.pos), length);
    r.pos = name_start + name_size;

    if (!conformance_read_state(r, c.initial) || !conformance_read_state(r, c.final)) return false;

    size_t transactions_start = r.pos;
    uint32_t transactions_size = r.u32();
    if (r.u32() != transactions_magic) return false;
    c.cycles = r.u32();
    r.pos = transactions_start + transactions_size;
    r.pos = end;
    return r.ok && r.pos <= r.data->size();
}

// --- the flat bus ------------------------------------------------------------------

struct conformance_bus {
    std::vector<uint8_t> ram = std::vector<uint8_t>(ram_size);
};

uint8_t bus_read8(void* context, uint32_t address) {
    return static_cast<conformance_bus*>(context)->ram[address & (ram_size - 1)];
}
// Word addresses reach the callbacks even and inside 24 bits: no wrap at the top.
uint16_t bus_read16(void* context, uint32_t address) {
    auto& ram = static_cast<conformance_bus*>(context)->ram;
    return byte_order_get_be16(&ram[address & (ram_size - 1)]);
}
void bus_write8(void* context, uint32_t address, uint8_t value) {
    static_cast<conformance_bus*>(context)->ram[address & (ram_size - 1)] = value;
}
void bus_write16(void* context, uint32_t address, uint16_t value) {
    auto& ram = static_cast<conformance_bus*>(context)->ram;
    byte_order_put_be16(&ram[address & (ram_size - 1)], value);
}

const char* const register_names[19] = {"D0", "D1",  "D2",  "D3", "D4", "D5", "D6",
                                        "D7", "A0",  "A1",  "A2", "A3", "A4", "A5",
                                        "A6", "USP", "SSP", "SR", "PC"};

void conformance_load(m68k_state& cpu, conformance_bus& bus, const conformance_state& s) {
    for (int i = 0; i < 8; ++i) cpu.d[i] = s.regs[i];
    for (int i = 0; i < 7; ++i) cpu.a[i] = s.regs[8 + i];
    cpu.sr = uint16_t(s.regs[17]);
    if (cpu.sr & 0x2000) {
        cpu.a[7] = s.regs[16];
        cpu.usp = s.regs[15];
    } else {
        cpu.a[7] = s.regs[15];
        cpu.ssp = s.regs[16];
    }
    // The vectors' PC is past the two words already prefetched.
    cpu.pc = s.regs[18] - 4;
    cpu.interrupt_level = 0;
    cpu.stopped = false;
    cpu.halted = false;
    cpu.trace_pending = false;
    cpu.nmi_pending = false;
    cpu.in_group0 = false;
    cpu.cycles = 0;
    for (const conformance_word& w : s.ram) {
        bus.ram[w.address & (ram_size - 1)] = uint8_t(w.data >> 8);
        bus.ram[(w.address + 1) & (ram_size - 1)] = uint8_t(w.data);
    }
}

void conformance_registers(const m68k_state& cpu, uint32_t (&regs)[19]) {
    for (int i = 0; i < 8; ++i) regs[i] = cpu.d[i];
    for (int i = 0; i < 7; ++i) regs[8 + i] = cpu.a[i];
    regs[15] = m68k_get_usp(&cpu);
    regs[16] = m68k_get_ssp(&cpu);
    regs[17] = cpu.sr;
    // Past the two prefetched words, except after STOP, which fetches none.
    regs[18] = cpu.stopped ? cpu.pc : cpu.pc + 4;
}

// Runs one case; on failure, `why` says what differs.
bool conformance_run(m68k_state& cpu, conformance_bus& bus, const conformance_case& c,
                     bool& cycles_match, std::string& why) {
    conformance_load(cpu, bus, c.initial);
    int cycles = m68k_step(&cpu);
    cycles_match = uint32_t(cycles) == c.cycles;
    uint32_t regs[19];
    conformance_registers(cpu, regs);
    bool pass = true;
    char line[128];
    for (int i = 0; i < 19; ++i) {
        if (regs[i] == c.final.regs[i]) continue;
        pass = false;
        std::snprintf(line, sizeof line, " %s=%08X(want %08X)", register_names[i], regs[i],
                      c.final.regs[i]);
        why += line;
    }
    for (const conformance_word& w : c.final.ram) {
        uint32_t a = w.address & (ram_size - 1);
        uint16_t got = uint16_t(bus.ram[a] << 8 | bus.ram[(a + 1) & (ram_size - 1)]);
        if (got == w.data) continue;
        pass = false;
        std::snprintf(line, sizeof line, " [%06X]=%04X(want %04X)", a, got, w.data);
        why += line;
    }
    if (!cycles_match) {
        std::snprintf(line, sizeof line, " cycles=%d(want %u)", cycles, c.cycles);
        why += line;
    }
    // Leave the bus clean for the next case.
    for (const conformance_state* s : {&c.initial, &c.final})
        for (const conformance_word& w : s->ram) {
            bus.ram[w.address & (ram_size - 1)] = 0;
            bus.ram[(w.address + 1) & (ram_size - 1)] = 0;
        }
    return pass;
}

struct options {
    std::vector<const char*> only;
    long details = 0;
    long cycle_details = 0;
    bool callbacks = false;
    bool skip_missing = false;
};
options o;

const cli_option option_table[] = {
    {.name = "--only",
     .value = "GROUP",
     .meaning = "run only GROUP.json.bin, for example --only ADD.b",
     .texts = &o.only,
     .default_shown = "every file"},
    {.name = "--details",
     .value = "N",
     .meaning = "print what differs in the first N failing cases",
     .whole = &o.details,
     .low = 0,
     .high = 1000000000},
    {.name = "--cycle-details",
     .value = "N",
     .meaning = "print the first N cases whose cycle count differs",
     .whole = &o.cycle_details,
     .low = 0,
     .high = 1000000000},
    {.name = "--callbacks",
     .meaning = "go through the bus callbacks instead of the fast RAM path",
     .on = &o.callbacks},
    {.name = "--skip-missing",
     .meaning = "exit with status 77 (skipped) when DIR does not exist",
     .on = &o.skip_missing},
};

const cli_argument argument_table[] = {
    {"DIR", "a folder of 68000 single-instruction test vectors (*.json.bin)"},
};

const cli_tool tool = {
    .name = "m68k-conformance",
    .synopsis = "[--only GROUP]... [--details N] [--cycle-details N]\n"
                " [--callbacks] [--skip-missing] DIR",
    .summary = "Runs every case of every 68000 test vector file in DIR through our 68000 core\n"
               "on a flat 16 MB bus and tells, per file, how many cases pass.",
    .options = option_table,
    .arguments = argument_table,
    .fewest_arguments = 1,
    .most_arguments = 1,
    .notes = "Exit status: 0 every case passed (TAS and TRAPV, which the vectors' publishers\n"
             "flag as less certain, may fail), 1 failures or unreadable files, 2 bad\n"
             "arguments, 77 skipped (--skip-missing and no DIR).\n"
             "\n"
             "Example: the byte and word ADD cases of the vectors beside the checkout:\n"
             "  m68k-conformance --only ADD.b --only ADD.w ../shared/m68000-tests\n",
};

const char vector_suffix[] = ".json.bin";

// The vector files in `dir`, sorted; false after saying why there are none.
int conformance_list(const std::string& dir, std::vector<std::string>* files) {
    DIR* d = opendir(dir.c_str());
    if (!d) {
        if (o.skip_missing && errno == ENOENT) {
            std::printf("m68k-conformance: skipped: there is no folder %s\n", dir.c_str());
            return 77;
        }
        return cli_failure(tool, "cannot read the folder %s: %s", dir.c_str(),
                           std::strerror(errno));
    }
    const size_t suffix = std::strlen(vector_suffix);
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() > suffix && name.compare(name.size() - suffix, suffix, vector_suffix) == 0)
            files->push_back(name);
    }
    closedir(d);
    std::sort(files->begin(), files->end());
    if (files->empty())
        return cli_failure(tool, "there are no test vector files (*%s) in %s", vector_suffix,
                           dir.c_str());
    for (const char* group : o.only)
        if (!std::binary_search(files->begin(), files->end(), group + std::string(vector_suffix)))
            return cli_usage_error(tool, "--only %s: there is no %s%s in %s", group, group,
                                   vector_suffix, dir.c_str());
    return cli_go_on;
}

// A line of the report on stdout, with the progress line out of its way.
void conformance_report(cli_progress* progress, const char* format, ...) CLI_PRINTF(2, 3);
void conformance_report(cli_progress* progress, const char* format, ...) {
    cli_progress_clear(progress);
    va_list list;
    va_start(list, format);
    std::vprintf(format, list);
    va_end(list);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (!cli_open_standard_streams()) return cli_status_failure;
    std::vector<const char*> arguments;
    if (const int status = cli_parse(tool, argc, argv, &arguments); status != cli_go_on)
        return status;
    const std::string dir = arguments[0];
    std::vector<std::string> files;
    if (const int status = conformance_list(dir, &files); status != cli_go_on) return status;
    std::vector<std::string> only(o.only.begin(), o.only.end());
    long details = o.details;
    long cycle_details = o.cycle_details;
    const bool callbacks = o.callbacks;
    const size_t wanted = only.empty() ? files.size() : only.size();

    m68k_init_tables();
    conformance_bus bus;
    m68k_state cpu{};
    cpu.bus.context = &bus;
    if (!callbacks) {
        cpu.bus.fast_ram = bus.ram.data();
        cpu.bus.fast_ram_size = ram_size;
    }
    cpu.bus.read8 = bus_read8;
    cpu.bus.read16 = bus_read16;
    cpu.bus.write8 = bus_write8;
    cpu.bus.write16 = bus_write16;

    cli_progress progress;
    cli_progress_start(&progress, tool, "files", wanted, true);
    size_t files_done = 0;
    long passed = 0, failed = 0, failed_unflagged = 0, cycle_matches = 0, total = 0;
    bool unreadable = false;
    std::vector<uint8_t> data;
    conformance_case c;
    for (const std::string& file : files) {
        std::string group = file.substr(0, file.size() - std::strlen(".json.bin"));
        if (!only.empty() && std::find(only.begin(), only.end(), group) == only.end()) continue;
        // Why a file cannot be read goes on a line of its own, not after the bar.
        cli_progress_clear(&progress);
        const bool read = cli_read_file(tool, dir + "/" + file, &data);
        cli_progress_update(&progress, files_done++);
        if (!read) {
            conformance_report(&progress, "%s: unreadable\n", group.c_str());
            unreadable = true;
            continue;
        }
        conformance_reader r{&data};
        uint32_t magic = r.u32();
        uint32_t count = r.u32();
        if (!r.ok || magic != file_magic) {
            conformance_report(&progress, "%s: not a test vector file\n", group.c_str());
            unreadable = true;
            continue;
        }
        long file_passed = 0, file_failed = 0;
        std::string first_failures;
        int shown = 0;
        for (uint32_t i = 0; i < count; ++i) {
            if (!conformance_read_case(r, c)) {
                conformance_report(&progress, "%s: damaged after %u cases\n", group.c_str(), i);
                unreadable = true;
                break;
            }
            bool cycles_match = false;
            std::string why;
            bool pass = conformance_run(cpu, bus, c, cycles_match, why);
            ++total;
            if (cycles_match) ++cycle_matches;
            if (pass) {
                ++file_passed;
            } else {
                ++file_failed;
                if (shown < names_shown) {
                    first_failures += (shown ? ", \"" : " first failing: \"") + c.name + "\"";
                    ++shown;
                }
            }
            if (!cycles_match && cycle_details > 0) {
                --cycle_details;
                conformance_report(&progress, "  %s:%s\n", c.name.c_str(), why.c_str());
            }
            if (!pass && details > 0) {
                --details;
                conformance_report(&progress, "  %s:%s\n", c.name.c_str(), why.c_str());
            }
        }
        conformance_report(&progress, "%s: %ld passed, %ld failed%s%s\n", group.c_str(),
                           file_passed, file_failed,
                           file_failed && conformance_is_flagged(group) ? " (flagged group)" : "",
                           first_failures.c_str());
        passed += file_passed;
        failed += file_failed;
        if (!conformance_is_flagged(group)) failed_unflagged += file_failed;
    }
    cli_progress_finish(&progress);
    std::printf("cycles: %ld of %ld cases match\n", cycle_matches, total);
    std::printf("%ld passed, %ld failed\n", passed, failed);
    return failed_unflagged == 0 && !unreadable && total > 0 ? 0 : 1;
}
