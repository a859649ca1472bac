// m68k-conformance DIR: runs every single-instruction test vector file
// (*.json.bin) in DIR through the 68000 core on a flat 16 MB bus and reports
// the passes and failures per file.
#include "engine/byte_order.h"
#include "engine/m68k/m68k.h"

#include <algorithm>
#include <cerrno>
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

bool conformance_read_file(const std::string& path, std::vector<uint8_t>& data) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    data.clear();
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        data.insert(data.end(), buffer, buffer + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

void conformance_usage() {
    std::fprintf(stderr,
                 "usage: m68k-conformance DIR [--only GROUP]... [--details N] [--cycle-details N]\n"
                 "                        [--callbacks] [--skip-missing]\n"
                 "  --only GROUP     run only this file's group (repeatable)\n"
                 "  --details N      print what differs in the first N failing cases\n"
                 "  --cycle-details N  print the first N cases whose cycle count differs\n"
                 "  --callbacks      go through the bus callbacks instead of fast RAM\n"
                 "  --skip-missing   exit with status 77 (skipped) when DIR does not exist\n");
}

} // namespace

int main(int argc, char** argv) {
    std::string dir;
    std::vector<std::string> only;
    int details = 0;
    int cycle_details = 0;
    bool callbacks = false;
    bool skip_missing = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--only" && i + 1 < argc) {
            only.push_back(argv[++i]);
        } else if (arg == "--details" && i + 1 < argc) {
            details = std::atoi(argv[++i]);
        } else if (arg == "--cycle-details" && i + 1 < argc) {
            cycle_details = std::atoi(argv[++i]);
        } else if (arg == "--callbacks") {
            callbacks = true;
        } else if (arg == "--skip-missing") {
            skip_missing = true;
        } else if (dir.empty() && arg[0] != '-') {
            dir = arg;
        } else {
            conformance_usage();
            return 2;
        }
    }
    if (dir.empty()) {
        conformance_usage();
        return 2;
    }

    std::vector<std::string> files;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            const std::string suffix = ".json.bin";
            if (name.size() > suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                files.push_back(name);
        }
        closedir(d);
    } else if (skip_missing && errno == ENOENT) {
        std::printf("m68k-conformance: %s not found, skipped\n", dir.c_str());
        return 77;
    } else {
        std::fprintf(stderr, "m68k-conformance: cannot read %s\n", dir.c_str());
        return 2;
    }
    std::sort(files.begin(), files.end());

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

    long passed = 0, failed = 0, failed_unflagged = 0, cycle_matches = 0, total = 0;
    bool unreadable = false;
    std::vector<uint8_t> data;
    conformance_case c;
    for (const std::string& file : files) {
        std::string group = file.substr(0, file.size() - std::strlen(".json.bin"));
        if (!only.empty() && std::find(only.begin(), only.end(), group) == only.end()) continue;
        if (!conformance_read_file(dir + "/" + file, data)) {
            std::printf("%s: unreadable\n", group.c_str());
            unreadable = true;
            continue;
        }
        conformance_reader r{&data};
        uint32_t magic = r.u32();
        uint32_t count = r.u32();
        if (!r.ok || magic != file_magic) {
            std::printf("%s: not a test vector file\n", group.c_str());
            unreadable = true;
            continue;
        }
        long file_passed = 0, file_failed = 0;
        std::string first_failures;
        int shown = 0;
        for (uint32_t i = 0; i < count; ++i) {
            if (!conformance_read_case(r, c)) {
                std::printf("%s: damaged after %u cases\n", group.c_str(), i);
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
                std::printf("  %s:%s\n", c.name.c_str(), why.c_str());
            }
            if (!pass && details > 0) {
                --details;
                std::printf("  %s:%s\n", c.name.c_str(), why.c_str());
            }
        }
        std::printf("%s: %ld passed, %ld failed%s%s\n", group.c_str(), file_passed, file_failed,
                    file_failed && conformance_is_flagged(group) ? " (flagged group)" : "",
                    first_failures.c_str());
        passed += file_passed;
        failed += file_failed;
        if (!conformance_is_flagged(group)) failed_unflagged += file_failed;
    }
    std::printf("cycles: %ld of %ld cases match\n", cycle_matches, total);
    std::printf("%ld passed, %ld failed\n", passed, failed);
    return failed_unflagged == 0 && !unreadable && total > 0 ? 0 : 1;
}
