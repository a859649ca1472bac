// sc68-render: renders an SC68 music image with our engine into a 16-bit
// stereo 44,100 Hz WAV file, or tells what the image holds (--info).
// Exit status: 0 done, 1 the image or a file could not be used, 2 bad arguments.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.h"
#include "engine/api68.h"
#include "engine/byte_order.h"
#include "engine/machine.h"
#include "engine/sc68_file.h"
#include "music/music_render.h"
#include "output_file.h"
#include "wav_file.h"

namespace {

constexpr int output_rate = 44100;
constexpr int block_frames = 4410;
constexpr double longest_seconds = 24000.0; // keeps the WAV sizes inside 32 bits

struct options {
    long track = 1;
    bool info = false;
    double search_seconds = -1; // not given: 1
    bool verbose = false;
    double fade_seconds = 0;
};
options o;

const cli_option option_table[] = {
    {.name = "--track",
     .value = "N",
     .meaning = "the track to render, counted from 1; the tracks after it follow when it ends",
     .whole = &o.track,
     .low = 1,
     .high = 1000000},
    {.name = "--info",
     .meaning = "tell what IMAGE holds (titles, tracks, lengths) instead of rendering; a track "
                "that loops for ever says so, and after how long it repeats (looked for in its "
                "first 20 minutes, within the --search time for all tracks together, the "
                "default track first; what was not found in that time is said so)",
     .on = &o.info},
    {.name = "--search",
     .value = "SECONDS",
     .meaning = "with --info: how long to look for the repeats of all tracks together, counted "
                "in the engine's work (about that many seconds on a desktop computer, the same "
                "answer on any; 0: none looked for)",
     .number = &o.search_seconds,
     .low = 0,
     .high = 600,
     .default_shown = "1"},
    {.name = "--verbose",
     .meaning = "also print the engine's own messages, as they are",
     .on = &o.verbose},
    {.name = "--fade",
     .value = "SECONDS",
     .meaning = "fade the sound down to silence over the last SECONDS, so that it does not stop "
                "at full level with a click (the whole render when it is shorter); 0: no fade",
     .number = &o.fade_seconds,
     .low = 0,
     .high = longest_seconds},
};

const cli_argument argument_table[] = {
    {"IMAGE", "the SC68 music image; only as much of it is read as its header counts, at most 2 "
              "GiB and 55 bytes (no image holds more), so a device or FIFO that goes on is "
              "read no further"},
    {"OUT.wav", "the WAV file to write; it appears only once it is complete (a device or a "
                "FIFO is written as it goes)"},
    {"SECONDS", "how much to render, more than 0 and at most 24000 (six hours and forty minutes)"},
};

const cli_tool tool = {
    .name = "sc68-render",
    .synopsis =
        "[--track N] [--fade SECONDS] [--verbose]\n IMAGE OUT.wav SECONDS\n--info [--search "
        "SECONDS] IMAGE",
    .summary = "Plays an SC68 music image through our 68000 and Paula emulation and writes what\n"
               "it sounds like as a 16-bit stereo 44,100 Hz WAV file.",
    .options = option_table,
    .arguments = argument_table,
    .fewest_arguments = 1,
    .most_arguments = 3,
    .notes = "Exit status: 0 done, 1 the image or a file could not be used, 2 bad arguments,\n"
             "130 interrupted (no partial file is left behind; a device or FIFO keeps what\n"
             "was written to it).\n"
             "\n"
             "Example: the first half minute of the second track:\n"
             "  sc68-render --track 2 tune.sc68 tune.wav 30\n",
};

// The engine's texts, taken off its list in order; they may quote the image
// (an external replay's name), so they are shown escaped as its titles are.
std::vector<std::string> engine_texts(api68_t* engine) {
    std::vector<std::string> texts;
    while (const char* text = api68_error(engine)) texts.push_back(cli_printable(text));
    return texts;
}

// Texts that hold addresses (where in memory the engine read the image, where
// the 68000 was) mean something to whoever debugs a tune, not to its listener.
bool holds_address(const std::string& text) {
    return text.find("mem://") != std::string::npos || text.find('$') != std::string::npos ||
           text.find("0x") != std::string::npos;
}

// The engine's texts follow the plain words: the first one a listener can use
// in brackets, all of them on lines of their own with --verbose.
void say_with_engine_texts(const std::string& message, const std::vector<std::string>& texts) {
    std::string detail;
    for (const std::string& t : texts)
        if (detail.empty() && !holds_address(t)) detail = t;
    if (o.verbose || detail.empty())
        cli_note(tool, "%s", message.c_str());
    else
        cli_note(tool, "%s (engine: %s)", message.c_str(), detail.c_str());
    if (o.verbose)
        for (const std::string& t : texts) std::fprintf(stderr, "  engine: %s\n", t.c_str());
    else if (detail.empty() && !texts.empty())
        std::fprintf(stderr, "  (--verbose shows the engine's own messages)\n");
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

std::string hardware_names(uint32_t flags) {
    static const char* const names[] = {"YM-2149", "MicroWire (STE)", "Amiga/Paula"};
    std::string out;
    for (int bit = 0; bit < 3; ++bit) {
        if ((flags & (1u << bit)) == 0) continue;
        if (!out.empty()) out += " + ";
        out += names[bit];
    }
    return out.empty() ? "none" : out;
}

std::string_view view(api68_text text) {
    return {text.chars, text.length};
}

// "100000 frames, 2000000 ms (0:33:20)"
std::string length_text(uint32_t frames, uint32_t ms) {
    const unsigned seconds = ms / 1000;
    char text[80];
    snprintf(text, sizeof text, "%u frames, %u ms (%u:%02u:%02u)", static_cast<unsigned>(frames),
             static_cast<unsigned>(ms), seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

// The longest pass of a tune that --info looks for, in minutes of music.
constexpr uint32_t loop_search_minutes = 20;

// A track whose length is the largest the image can give (TI 0xFFFFFFFF:
// 4,294,966,296 ms, some fifty days; or FR 0xFFFFFFFF) is meant to play for
// ever.
bool endless(const api68_music_info_t& info) {
    constexpr auto endless_ms = static_cast<uint32_t>(0xFFFFFFFFull * 1000); // cut to 32 bits
    return info.ms == endless_ms || info.frames == 0xFFFFFFFFu;
}

// Replay calls a second as the music plays here: at the track's rate, at most
// one call an output frame.
uint32_t played_rate(const api68_music_info_t& info) {
    return info.rate == 0 ? 1 : info.rate < uint32_t(output_rate) ? info.rate : output_rate;
}

struct loop_answer {
    bool searched = false;
    int result = -1;
    api68_loop_t search{};
};

// Looks for the repeat of every endless track within one budget of work for
// the whole image, however many tracks it holds and whatever they do: the
// default track first, with three quarters of it when others follow; then
// the others in order, each with an equal share of what is left (so that
// what one leaves unspent goes to those after it), but at least a hundredth
// of the budget, enough for a start and some frames, while that is left. A
// search overruns its share by one track start and one replay call at most,
// and none starts once the budget is spent.
std::vector<loop_answer> find_loops(api68_t* engine, uint64_t budget) {
    api68_music_info_t info;
    api68_music_info(engine, &info, 1);
    std::vector<int> order;
    std::vector<loop_answer> answers(size_t(info.tracks) + 1);
    const int first = info.default_track;
    for (int track = 0; track <= info.tracks; ++track) {
        const int t = track == 0 ? first : track;
        if (track > 0 && t == first) continue;
        api68_music_info(engine, &info, t);
        if (endless(info)) order.push_back(t);
    }
    uint64_t left = budget;
    for (size_t i = 0; i < order.size() && left > 0; ++i) {
        api68_music_info(engine, &info, order[i]);
        const size_t after = order.size() - i - 1;
        loop_answer& answer = answers[size_t(order[i])];
        answer.search.most_frames = played_rate(info) * loop_search_minutes * 60;
        uint64_t share = left / (after + 1);
        if (share < budget / 100) share = budget / 100 < left ? budget / 100 : left;
        answer.search.work_budget = order[i] == first && after > 0 ? left / 4 * 3 : share;
        if (answer.search.work_budget == 0) break;
        answer.searched = true;
        answer.result = api68_find_loop(engine, order[i], &answer.search);
        left = answer.search.work < left ? left - answer.search.work : 0;
    }
    return answers;
}

// "12000 frames, 240000 ms (0:04:00)" as the track plays here.
std::string played_text(const api68_music_info_t& info, uint32_t frames) {
    return length_text(frames, uint32_t(uint64_t{frames} * 1000 / played_rate(info)));
}

// The length of one pass when the music was found to repeat. A pass is the
// 68000's state (RAM and registers) coming round again, so the notes repeat
// from there: a tune whose song starts over while, say, a swept wave is
// elsewhere in its sweep takes as many rounds as the two need to meet again.
// The samples need not repeat, as Paula's channels may then be elsewhere in
// their waves.
void print_length(const api68_music_info_t& info, const loop_answer& answer) {
    if (!endless(info)) {
        printf("  length: %s\n", length_text(info.frames, info.ms).c_str());
        return;
    }
    if (!answer.searched && o.search_seconds == 0) {
        printf("  length: loops for ever (no repeat looked for, as --search 0 asks)\n");
    } else if (!answer.searched) {
        printf("  length: loops for ever (no repeat looked for: the search's time was all spent "
               "on other tracks)\n");
    } else if (answer.result == api68_loop_found) {
        printf("  length: loops for ever, repeating every %s\n",
               played_text(info, answer.search.pass_frames).c_str());
    } else if (answer.result == api68_loop_not_found) {
        printf("  length: loops for ever (no repeat found in its first %u minutes)\n",
               static_cast<unsigned>(loop_search_minutes));
    } else if (answer.result == api68_loop_out_of_work && answer.search.frames == 0) {
        printf("  length: loops for ever (no repeat looked for: the search's time ran out as the "
               "track started)\n");
    } else if (answer.result == api68_loop_out_of_work) {
        printf("  length: loops for ever (no repeat found in the first %s of it: the search's "
               "time ran out)\n",
               played_text(info, answer.search.frames).c_str());
    } else {
        printf("  length: loops for ever (no repeat looked for: the track cannot start)\n");
    }
}

// The image's texts are anyone's: shown escaped, so that no title can work
// the terminal.
void print_info(api68_t* engine) {
    const double seconds = o.search_seconds < 0 ? 1 : o.search_seconds;
    const std::vector<loop_answer> loops =
        find_loops(engine, uint64_t(seconds * double(api68_loop_work_second)));
    api68_music_info_t info;
    api68_music_info(engine, &info, 1);
    printf("title: %s\n", cli_printable(view(info.image_title)).c_str());
    printf("tracks: %d (default %d)\n", info.tracks, info.default_track);
    for (int track = 1; track <= info.tracks; ++track) {
        api68_music_info(engine, &info, track);
        printf("track %d: %s\n", track, cli_printable(view(info.title)).c_str());
        printf("  author: %s\n", cli_printable(view(info.author)).c_str());
        printf("  composer: %s\n", cli_printable(view(info.composer)).c_str());
        printf("  replay rate: %u Hz\n", static_cast<unsigned>(info.rate));
        printf("  hardware: %s (%u)\n", hardware_names(info.hardware).c_str(),
               static_cast<unsigned>(info.hardware));
        print_length(info, loops[size_t(track)]);
        printf("  data: %u bytes at $%X\n", static_cast<unsigned>(info.data_size),
               static_cast<unsigned>(info.load_address));
        if (info.has_replay)
            printf("  external replay: %s\n", cli_printable(view(info.replay)).c_str());
    }
}

// Reads of IMAGE what the engine will read: its header, then as much as the
// header's size counts and no more (the format never reads what follows), so
// at most the identification text and a base chunk of the largest size its
// signed 32-bit field can say: 2 GiB and 55 bytes. A
// device or FIFO that never ends is read that far, no further; one that does
// not begin as an SC68 image is read no further than its 64-byte header,
// which the engine then refuses.
bool read_image(const char* path, std::vector<uint8_t>* image) {
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        cli_failure(tool, "cannot open %s: %s", path, strerror(errno));
        return false;
    }
    constexpr size_t header_size = sc68_id_size + 8;
    image->assign(header_size, 0);
    size_t have = std::fread(image->data(), 1, header_size, f);
    uint64_t wanted = have;
    if (have == header_size && memcmp(image->data(), sc68_file_id, sc68_id_size) == 0 &&
        memcmp(image->data() + sc68_id_size, "SC68", 4) == 0) {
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
            memcpy(image->data() + have, buffer, n);
            have += n;
        }
    } catch (const std::bad_alloc&) {
        ok = false;
        cli_failure(tool, "cannot load %s: not enough memory for its %s", path,
                    cli_size_text(wanted).c_str());
    }
    if (ok && std::ferror(f) != 0) {
        ok = false;
        cli_failure(tool, "cannot read %s: %s", path, strerror(errno));
    }
    std::fclose(f);
    image->resize(have);
    return ok;
}

api68_t* open_engine(const char* path, std::vector<uint8_t>* image, uint32_t rate) {
    if (!read_image(path, image)) return nullptr;
    if (image->empty()) {
        cli_failure(tool, "cannot load %s: it is empty", path);
        return nullptr;
    }
    api68_init_t init{};
    init.sampling_rate = rate;
    init.alloc = malloc;
    init.release = free;
    api68_t* engine = api68_init(&init);
    if (engine == nullptr) {
        cli_failure(tool, "cannot create the engine: out of memory");
        return nullptr;
    }
    if (api68_load_mem(engine, image->data(), image->size()) != 0) {
        const std::vector<std::string> texts = engine_texts(engine);
        say_with_engine_texts(
            std::string("cannot load ") + path + ": " + load_failure_reason(texts), texts);
        api68_shutdown(engine);
        return nullptr;
    }
    return engine;
}

// Why the track did not start, in words. A track whose data does not fit is
// said with what the image asks (the engine's own text holds the same
// numbers, among others that do not speak to a listener).
std::string start_failure_reason(api68_t* engine, const std::vector<std::string>& texts) {
    if (contains(texts, "do not fit in memory")) {
        api68_music_info_t info;
        api68_music_info(engine, &info, int(o.track));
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

// Writes the WAV through output_file: an interrupted or failed run leaves no
// WAV whose header promises more than it holds, and a device or FIFO named
// as OUT is written, not replaced.
int render(const char* image_path, const char* out_path, double seconds) {
    std::vector<uint8_t> image;
    api68_t* engine = open_engine(image_path, &image, output_rate);
    if (engine == nullptr) return 1;
    api68_music_info_t info;
    api68_music_info(engine, &info, 1);
    if (o.track > info.tracks) {
        api68_shutdown(engine);
        return cli_usage_error(tool, "--track %ld: %s has %s", o.track, image_path,
                               info.tracks == 1
                                   ? "only track 1"
                                   : ("tracks 1 to " + std::to_string(info.tracks)).c_str());
    }
    if (api68_play(engine, int(o.track)) != 0) {
        say_with_engine_texts("cannot play track " + std::to_string(o.track) + " of " + image_path,
                              engine_texts(engine));
        api68_shutdown(engine);
        return 1;
    }
    const uint32_t total = static_cast<uint32_t>(seconds * output_rate);
    const int64_t fade_asked = std::llround(o.fade_seconds * output_rate);
    const int64_t fade = fade_asked < int64_t(total) ? fade_asked : int64_t(total);
    std::vector<int16_t> block(2 * block_frames);

    // The first block starts the track: a track that cannot start leaves no file.
    uint32_t frames = total < block_frames ? total : block_frames;
    if (music_render(engine, block.data(), static_cast<int>(frames), music_engine_goes_on) == -1) {
        const std::vector<std::string> texts = engine_texts(engine);
        say_with_engine_texts("cannot play track " + std::to_string(o.track) + " of " + image_path +
                                  ": " + start_failure_reason(engine, texts),
                              texts);
        api68_shutdown(engine);
        return 1;
    }
    // Opened only now: a track that cannot start leaves nothing behind.
    output_file out;
    if (!output_file_open(tool, out_path, &out)) {
        api68_shutdown(engine);
        if (!output_file_interrupted()) return cli_status_failure;
        cli_note(tool, "interrupted: %s not written", out_path);
        return cli_status_interrupted;
    }
    cli_announce_size(tool, out_path, wav_header_bytes + uint64_t(total) * 4);

    cli_progress progress;
    cli_progress_start(&progress, tool, "seconds", uint64_t(std::ceil(seconds)), seconds >= 60);
    uint8_t header[wav_header_bytes];
    wav_file_header(header, total, output_rate);
    bool ok = fwrite(header, 1, sizeof header, out.stream) == sizeof header;
    int write_error = ok ? 0 : errno;
    uint32_t done = 0;
    while (ok && !output_file_interrupted()) {
        music_fade_out(block.data(), static_cast<int>(frames), done, total, fade);
        ok = wav_file_write_frames(out.stream, block.data(), frames);
        if (!ok) write_error = errno;
        done += frames;
        cli_progress_update(&progress, done / output_rate);
        if (done >= total) break;
        frames = total - done < block_frames ? total - done : block_frames;
        music_render(engine, block.data(), static_cast<int>(frames), music_engine_goes_on);
    }
    const std::vector<std::string> texts = engine_texts(engine);
    api68_shutdown(engine);
    if (output_file_interrupted() || !ok) {
        cli_progress_clear(&progress);
        output_file_abandon(&out);
        if (output_file_interrupted()) {
            cli_note(tool, "interrupted: %s %s", out_path, output_file_interrupted_left(out));
            return cli_status_interrupted;
        }
        return cli_failure(tool, "cannot write %s: %s", out.written.c_str(),
                           write_error ? strerror(write_error) : "write error");
    }
    cli_progress_clear(&progress);
    if (!output_file_finish(tool, &out)) {
        if (!output_file_interrupted()) return cli_status_failure;
        cli_note(tool, "interrupted: %s not written", out_path);
        return cli_status_interrupted;
    }
    cli_progress_finish(&progress);
    // What went wrong on the way, if anything: the file is complete, the tune
    // may have gone silent.
    if (!texts.empty())
        say_with_engine_texts(std::string("note: the tune's code failed on the way; the rest of ") +
                                  out_path + " is silence",
                              texts);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (!cli_open_standard_streams()) return cli_status_failure;
    std::vector<const char*> arguments;
    if (const int status = cli_parse(tool, argc, argv, &arguments); status != cli_go_on)
        return status;
    if (o.info) {
        if (o.fade_seconds > 0)
            return cli_usage_error(tool, "--fade goes with a render, not --info");
        if (arguments.size() != 1)
            return cli_usage_error(tool, "--info takes one IMAGE and nothing else");
        std::vector<uint8_t> image;
        // The loop search renders, and hears nothing: the lowest rate is enough.
        api68_t* engine = open_engine(arguments[0], &image, 8000);
        if (engine == nullptr) return 1;
        print_info(engine);
        api68_shutdown(engine);
        return 0;
    }
    if (o.search_seconds >= 0) return cli_usage_error(tool, "--search goes with --info");
    if (arguments.size() < 3)
        return cli_usage_error(tool, "missing %s", argument_table[arguments.size()].name);
    double seconds = 0;
    const cli_option seconds_value = {.name = "SECONDS",
                                      .value = "SECONDS",
                                      .number = &seconds,
                                      .low = 0,
                                      .high = longest_seconds,
                                      .above_low = true};
    if (!cli_take_value(tool, seconds_value, arguments[2])) return cli_status_usage;
    return render(arguments[0], arguments[1], seconds);
}
