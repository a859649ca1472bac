#include "cli/tune_file.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/byte_order.h"
#include "engine/machine.h"
#include "engine/sc68_file.h"

namespace {

// Texts that hold addresses (where in memory the engine read the image, where
// the 68000 was) mean something to whoever debugs a tune, not to its listener.
bool holds_address(const std::string& text) {
    return text.find("mem://") != std::string::npos || text.find('$') != std::string::npos ||
           text.find("0x") != std::string::npos;
}

bool contains(const std::vector<std::string>& texts, const char* part) {
    for (const std::string& t : texts)
        if (t.find(part) != std::string::npos) return true;
    return false;
}

// The chunk that the loader found where no track had begun: its reason, in
// brackets at the end of its failure text, is then that chunk's two-letter id
// rather than words. Empty when it is not that.
std::string misplaced_chunk(const std::vector<std::string>& texts) {
    for (const std::string& t : texts) {
        const size_t at = t.rfind(": Failed (");
        if (at == std::string::npos) continue;
        const std::string reason = t.substr(at + 10);
        if (reason.size() == 3 && reason[2] == ')' && std::isupper(uint8_t(reason[0])) &&
            std::isalnum(uint8_t(reason[1])))
            return reason.substr(0, 2);
    }
    return "";
}

// Why an image was refused, in a listener's words, from the engine's texts.
std::string load_failure_reason(const std::vector<std::string>& texts) {
    if (contains(texts, "Not SC68 file")) return "it is not an SC68 music image";
    if (contains(texts, "No music defined") || contains(texts, "as no data") ||
        contains(texts, "(validation test)"))
        return "it holds no music that can be played";
    if (contains(texts, "(memory allocation)")) return "it is too large to load";
    if (contains(texts, "(read data)") || contains(texts, "end of file"))
        return "it is cut short or damaged";
    if (const std::string id = misplaced_chunk(texts); !id.empty())
        return "it is damaged: its " + id +
               " chunk, which describes a track, comes before the first track begins (MU)";
    return "the engine refused it";
}

} // namespace

std::vector<std::string> tune_file_engine_texts(api68_t* engine) {
    // They may quote the image (an external replay's name), so they are
    // shown escaped as its titles are.
    std::vector<std::string> texts;
    while (const char* text = api68_error(engine)) texts.push_back(cli_printable(text));
    return texts;
}

void tune_file_say(const cli_tool& tool, const std::string& message,
                   const std::vector<std::string>& texts, bool verbose) {
    std::string detail;
    for (const std::string& t : texts)
        if (detail.empty() && !holds_address(t)) detail = t;
    if (verbose || detail.empty())
        cli_note(tool, "%s", message.c_str());
    else
        cli_note(tool, "%s (engine: %s)", message.c_str(), detail.c_str());
    if (verbose)
        for (const std::string& t : texts) std::fprintf(stderr, "  engine: %s\n", t.c_str());
    else if (detail.empty() && !texts.empty())
        std::fprintf(stderr, "  (--verbose shows the engine's own messages)\n");
}

// A device or FIFO that never ends is read as far as the largest header
// allows, no further; one that does not begin as an SC68 image is read no
// further than its 64-byte header, which the engine then refuses.
bool tune_file_read(const cli_tool& tool, const char* path, std::vector<uint8_t>* image) {
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        cli_failure(tool, "cannot open %s: %s", path, std::strerror(errno));
        return false;
    }
    constexpr size_t header_size = sc68_id_size + 8;
    image->assign(header_size, 0);
    size_t have = std::fread(image->data(), 1, header_size, f);
    uint64_t wanted = have;
    if (have == header_size && std::memcmp(image->data(), sc68_file_id, sc68_id_size) == 0 &&
        std::memcmp(image->data() + sc68_id_size, "SC68", 4) == 0) {
        const auto size = static_cast<int32_t>(byte_order_get_le32(image->data() + 60));
        if (size > 8) wanted = sc68_id_size + uint64_t(size);
    }
    bool ok = true;
    try {
        uint8_t buffer[65536];
        while (have < wanted && std::ferror(f) == 0) {
            const size_t n = std::fread(
                buffer, 1, wanted - have < sizeof buffer ? size_t(wanted - have) : sizeof buffer,
                f);
            if (n == 0) break;
            image->resize(have + n);
            std::memcpy(image->data() + have, buffer, n);
            have += n;
        }
    } catch (const std::bad_alloc&) {
        ok = false;
        cli_failure(tool, "cannot load %s: not enough memory for its %s", path,
                    cli_size_text(wanted).c_str());
    }
    if (ok && std::ferror(f) != 0) {
        ok = false;
        cli_failure(tool, "cannot read %s: %s", path, std::strerror(errno));
    }
    std::fclose(f);
    image->resize(have);
    return ok;
}

api68_t* tune_file_load(const cli_tool& tool, const char* path, std::vector<uint8_t>* image,
                        uint32_t rate, bool verbose) {
    if (!tune_file_read(tool, path, image)) return nullptr;
    if (image->empty()) {
        cli_failure(tool, "cannot load %s: it is empty", path);
        return nullptr;
    }
    api68_init_t init{};
    init.sampling_rate = rate;
    init.alloc = std::malloc;
    init.release = std::free;
    api68_t* engine = api68_init(&init);
    if (engine == nullptr) {
        cli_failure(tool, "cannot create the engine: out of memory");
        return nullptr;
    }
    if (api68_load_mem(engine, image->data(), image->size()) != 0) {
        const std::vector<std::string> texts = tune_file_engine_texts(engine);
        tune_file_say(tool, std::string("cannot load ") + path + ": " + load_failure_reason(texts),
                      texts, verbose);
        api68_shutdown(engine);
        return nullptr;
    }
    return engine;
}

// A track whose data does not fit is said with what the image asks (the
// engine's own text holds the same numbers, among others that do not speak
// to a listener).
std::string tune_file_start_failure(api68_t* engine, int track,
                                    const std::vector<std::string>& texts) {
    if (contains(texts, "do not fit in memory")) {
        api68_music_info_t info;
        api68_music_info(engine, &info, track);
        char text[160];
        std::snprintf(text, sizeof text,
                      "its music data does not fit in memory (%u bytes at $%X, past the end of "
                      "the %u KB the machine has)",
                      static_cast<unsigned>(info.data_size),
                      static_cast<unsigned>(info.load_address),
                      static_cast<unsigned>(machine_ram_size / 1024));
        return text;
    }
    return "its code failed as it started";
}

// TI 0xFFFFFFFF (4,294,966,296 ms, some fifty days) or FR 0xFFFFFFFF.
bool tune_file_endless(const api68_music_info_t& info) {
    constexpr auto endless_ms = static_cast<uint32_t>(0xFFFFFFFFull * 1000); // cut to 32 bits
    return info.ms == endless_ms || info.frames == 0xFFFFFFFFu;
}

bool tune_file_check(const cli_tool& tool, const char* path, std::vector<uint8_t>* image) {
    api68_t* engine = tune_file_load(tool, path, image, 0, false);
    if (engine == nullptr) return false;
    // The track's code runs at its first frame: one rendered frame tells
    // whether it starts at all.
    int16_t frame[2];
    const bool plays = api68_play(engine, 1) == 0 && api68_process(engine, frame, 1) != -1;
    if (!plays) {
        const std::vector<std::string> texts = tune_file_engine_texts(engine);
        tune_file_say(tool,
                      std::string("cannot play track 1 of ") + path + ": " +
                          tune_file_start_failure(engine, 1, texts),
                      texts, false);
    }
    api68_shutdown(engine);
    return plays;
}
