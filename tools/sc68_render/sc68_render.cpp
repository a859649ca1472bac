// sc68-render: renders an SC68 music image with our engine into a 16-bit
// stereo 44,100 Hz WAV file, or tells what the image holds (--info).
// Exit status: 0 done, 1 the image or a file could not be used, 2 bad arguments.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.h"
#include "cli/tune_file.h"
#include "engine/api68.h"
#include "music/music_render.h"
#include "output_file.h"
#include "wav_file.h"

namespace {

constexpr int output_rate = 44100;
// A tenth of a second of sound, which is also how often the render loop looks for an interrupt and
// reports progress.
constexpr int block_frames = 4410;
// 24000 x 44100 frames x 4 bytes is 4,233,600,000, and the 36 bytes wav_header adds still leave it
// below 4,294,967,296.
constexpr double longest_seconds = 24000.0; // keeps the WAV sizes inside 32 bits

struct options {
    long track = 1;
    bool info = false;
    double search_seconds = -1; // not given: 1
    bool verbose = false;
    double fade_seconds = 0;
};
// Filled through the addresses in option_table while the arguments are parsed, so nothing may read
// it for a decision before cli_parse has returned.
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

// Flags 5 (bits 0 and 2) give "YM-2149 + Amiga/Paula". Bits above 2 have no name here, so 8 alone
// gives "none"; print_info therefore shows the raw number as well.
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
        if (tune_file_endless(info)) order.push_back(t);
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
    if (!tune_file_endless(info)) {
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

// Writes the WAV through output_file: an interrupted or failed run leaves no
// WAV whose header promises more than it holds, and a device or FIFO named
// as OUT is written, not replaced.
int render(const char* image_path, const char* out_path, double seconds) {
    std::vector<uint8_t> image;
    api68_t* engine = tune_file_load(tool, image_path, &image, output_rate, o.verbose);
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
        tune_file_say(tool, "cannot play track " + std::to_string(o.track) + " of " + image_path,
                      tune_file_engine_texts(engine), o.verbose);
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
        const std::vector<std::string> texts = tune_file_engine_texts(engine);
        tune_file_say(tool,
                      "cannot play track " + std::to_string(o.track) + " of " + image_path + ": " +
                          tune_file_start_failure(engine, int(o.track), texts),
                      texts, o.verbose);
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
    const std::vector<std::string> texts = tune_file_engine_texts(engine);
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
        tune_file_say(tool,
                      std::string("note: the tune's code failed on the way; the rest of ") +
                          out_path + " is silence",
                      texts, o.verbose);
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
        api68_t* engine = tune_file_load(tool, arguments[0], &image, 8000, o.verbose);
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
