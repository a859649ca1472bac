// cracktro-video: the intro as a video file with its tune. The intro's frames
// run off-line on its own timeline, are presented as its window shows them
// and go to ffmpeg's standard input; the tune is rendered as the player
// renders it, written as a WAV file first and handed to ffmpeg beside them.
// ffmpeg runs as a program of its own, never linked.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "cli/cli.h"
#include "cli/tune_file.h"
#include "engine/api68.h"
#include "intro_picture.h"
#include "music/music_render.h"
#include "music/tunes.h"
#include "output_file.h"
#include "render/cube.h"
#include "render/screen_buffer.h"
#include "render/typer.h"
#include "scratch_folder.h"
#include "shared/interval_timer.h"
#include "shared/intro_state.h"
#include "shell/intro_compose.h"
#include "shell/own_pages.h"
#include "timeline/display_settings.h"
#include "timeline/pacing.h"
#include "timeline/timeline.h"
#include "wav_file.h"

namespace fs = std::filesystem;

namespace {

constexpr int sound_rate = 44100;
constexpr double longest_seconds = 24000.0; // keeps the sound's WAV inside 32 bits
constexpr int ffmpeg_lines_shown = 8;

#ifdef _WIN32
constexpr const char* ffmpeg_name = "ffmpeg.exe";
constexpr const char* ffmpeg_missing =
    "ffmpeg.exe is not on PATH: put a folder that holds it on PATH";
#else
constexpr const char* ffmpeg_name = "ffmpeg";
constexpr const char* ffmpeg_missing =
    "ffmpeg is not installed (not found on PATH): install Debian's ffmpeg package "
    "(apt install ffmpeg)";
#endif

struct options {
    double seconds = 0; // 0: the default length
    long scale = 1;
    long fps = 60;
    const char* pages = nullptr;
    const char* tune = nullptr;
    double start = 0;
    double fade = 2;
    long crf = -1; // not given: the format's own
};
options o;

std::string seconds_default_text;

const cli_option option_table[] = {
    {.name = "--seconds",
     .value = "S",
     .meaning = "how long the video is",
     .number = &o.seconds,
     .low = 0,
     .high = longest_seconds,
     .above_low = true,
     .default_shown = nullptr}, // set in main, from the timeline and the tune
    {.name = "--scale",
     .value = "N",
     .meaning = "every pixel an N x N block: 1 gives 720 x 576, 2 gives 1440 x 1152",
     .whole = &o.scale,
     .low = 1,
     .high = 4},
    {.name = "--fps",
     .value = "50|60",
     .meaning = "frames a second: the intro as on a display of that rate",
     .whole = &o.fps,
     .low = 50,
     .high = 60,
     .range_shown = "50 or 60"},
    {.name = "--pages",
     .value = "FILE",
     .meaning = "type the pages of FILE instead of ours, as cracktro --pages does",
     .text = &o.pages,
     .default_shown = "our own pages",
     .once = true},
    {.name = "--tune",
     .value = "FILE",
     .meaning = "the SC68 music image FILE instead of our tune, from its track 1, as cracktro "
                "--tune plays it",
     .text = &o.tune,
     .default_shown = "our own tune",
     .once = true},
    {.name = "--start",
     .value = "S",
     .meaning = "begin S seconds into the intro (to the nearest frame): the picture and the tune "
                "as they are there, in step",
     .number = &o.start,
     .low = 0,
     .high = longest_seconds},
    {.name = "--fade",
     .value = "S",
     .meaning = "fade the sound down to silence and the picture to black over the last S "
                "seconds (the whole video when it is shorter), so that it does not end at full "
                "level with a click; 0: no fade",
     .number = &o.fade,
     .low = 0,
     .high = longest_seconds,
     .default_shown = "2, for .mkv too (which with --fade 0 stays exactly the intro's pixels and "
                      "samples)"},
    {.name = "--crf",
     .value = "N",
     .meaning = "the lossy formats' quality: lower is better and larger",
     .whole = &o.crf,
     .low = 0,
     .high = 63,
     .default_shown = "18 for .mp4, 30 for .webm",
     .range_shown = "a whole number, 0 to 51 for .mp4 (H.264) and 0 to 63 for .webm (VP9)"},
};

const cli_argument argument_table[] = {
    {"OUT", "the video to write, its format by its extension: .mp4 (H.264 and AAC), .webm (VP9 "
            "and Opus) or .mkv (lossless: FFV1 and FLAC); it appears only once it is complete"},
};

cli_tool tool = {
    .name = "cracktro-video",
    .synopsis = "[--seconds S] [--start S] [--fade S] [--scale N]\n [--fps 50|60] [--crf N] "
                "[--pages FILE] [--tune FILE] OUT",
    .summary = "Writes what the intro window shows, with the main tune, as a video file:\n"
               "720 x 576 (the imitated screen at twice its size over the grey band), the\n"
               "frames run off-line on the intro's own timeline and the tune as the intro\n"
               "plays it, in step to the sample. Needs ffmpeg, which it runs.",
    .options = option_table,
    .arguments = argument_table,
    .fewest_arguments = 1,
    .most_arguments = 1,
    .notes = "Exit status: 0 done, 1 ffmpeg is missing or failed, the pages or the tune\n"
             "could not be used, or a file could not be written, 2 bad arguments,\n"
             "130 interrupted (no partial file is left behind; a device or FIFO keeps what\n"
             "was written to it).\n"
             "\n"
             "Example: the first half minute, for a video site:\n"
             "  cracktro-video --seconds 30 --scale 2 intro.mp4\n",
};

struct format {
    const char* extension;
    const char* muxer;
    bool lossless; // fed RGB, encoded as it comes; the others are fed YUV 4:2:0
    std::vector<std::string> codecs;
    // The lossy ones': the quality when none is asked, the largest the
    // encoder takes (x264 clips above 51 at 8 bits; ffmpeg's VP9 refuses
    // above 63).
    long crf = 0;
    long highest_crf = 0;
    const char* codec_name = "";
};

// What the YUV frames are (intro_frame_yuv), said in the stream, so
// that a player does not guess another matrix from the frame's size.
const std::vector<std::string> yuv_tags = {"-colorspace", "bt709", "-color_primaries", "bt709",
                                           "-color_trc",  "bt709", "-color_range",     "tv"};

// The lossy codecs' decoded sound overshoots the tune's peaks (its loudest
// is -1.08 dBFS): over its whole 199.68 s, Opus reached +0.40 dBFS (25
// samples past full scale at 16 bits), AAC -0.57. Played 2 dB softer, in
// ffmpeg's floating point before the encoder, they peak at -1.60 and -2.56
// dBFS. The lossless video keeps the samples as they are.
const std::vector<std::string> lossy_headroom = {"-af", "volume=-2dB"};

const format formats[] = {
    {".mp4",
     "mp4",
     false,
     // superfast: at CRF 18 as sharp, in a larger file, and fast enough for
     // three seconds of video a second on one core.
     {"-c:v", "libx264", "-preset", "superfast", "-c:a", "aac", "-b:a", "192k", "-movflags",
      "+faststart"},
     18,
     51,
     "H.264"},
    {".webm",
     "webm",
     false,
     {"-c:v", "libvpx-vp9", "-b:v", "0", "-deadline", "good", "-cpu-used", "4", "-row-mt", "1",
      "-c:a", "libopus", "-b:a", "160k", "-ar", "48000"},
     30,
     63,
     "VP9"},
    // Lossless: decodes back to exactly our pixels and our samples, but for
    // the fade at the end (none with --fade 0).
    {".mkv", "matroska", true, {"-c:v", "ffv1", "-level", "3", "-pix_fmt", "bgr0", "-c:a", "flac"}},
};

const format* format_of(const std::string& path) {
    const std::string extension = fs::path(path).extension().string();
    for (const format& f : formats) {
        std::string lower = extension;
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (lower == f.extension) return &f;
    }
    return nullptr;
}

// Everything the intro's frames read, as at program start.
void reset_intro() {
    display_settings_reset();
    pacing_reset();
    interval_timer_reset();
    intro_state_reset();
    screen_buffer_reset();
    typer_reset();
}

// The frames of one whole pass of the four pages at `fps`: up to the last
// frame of the fourth page's hold. Only the typer runs; what it leaves is
// reset.
int64_t pages_pass_frames(int32_t fps) {
    reset_intro();
    timeline_start_frame_clock(fps);
    int completions = 0;
    int64_t frames = 0;
    for (;;) {
        const bool was_complete = page_complete;
        const int64_t frame = timeline_frame_clock_pass();
        if (was_complete && !page_complete && completions == text_page_count) {
            frames = frame - 1;
            break;
        }
        const bool before = page_complete;
        typer_pace();
        if (!before && page_complete) ++completions;
        timeline_frame_clock_presented();
    }
    reset_intro();
    return frames;
}

// The tune the video plays: ours, or the image --tune names.
const uint8_t* tune_image = main_tune_image;
size_t tune_image_length = main_tune_image_length;
// How long one pass of it plays, in seconds: ours starts over after its
// song; another image's track 1 as long as it says (the intro's player goes
// back to its start there), or 0 when it plays for ever.
double tune_seconds = 0;

double main_tune_loop_seconds() {
    return double(main_tune_loop_replay_frames) / main_tune_replay_hz;
}

// The default length in frames: the pages' pass or the tune's, whichever is
// longer.
int64_t default_frames(int32_t fps) {
    const int64_t pages = pages_pass_frames(fps);
    const int64_t longest = int64_t(longest_seconds) * fps;
    const int64_t tune = std::min(int64_t(std::ceil(tune_seconds * fps)), longest);
    return pages > tune ? pages : tune;
}

// The length of track 1 of a tune that --tune names, as its image gives it.
double own_tune_seconds(std::vector<uint8_t>* image) {
    api68_init_t init{};
    init.alloc = malloc;
    init.release = free;
    api68_t* engine = api68_init(&init);
    if (engine == nullptr) return 0;
    double seconds = 0;
    api68_music_info_t info;
    if (api68_load_mem(engine, image->data(), image->size()) == 0 &&
        api68_music_info(engine, &info, 1) == 0 && !tune_file_endless(info))
        seconds = double(info.ms) / 1000.0;
    api68_shutdown(engine);
    return seconds;
}

std::string default_text() {
    char text[256];
    const int64_t at_60 = pages_pass_frames(60), at_50 = pages_pass_frames(50);
    std::snprintf(text, sizeof text,
                  "the longer of one whole pass of the four pages (%.2f s at 60 frames a second, "
                  "%.2f s at 50) and one of the tune (%.2f s; with --tune, its track 1 as long "
                  "as its image says, when that is not for ever), from --start on",
                  double(at_60) / 60, double(at_50) / 50, main_tune_loop_seconds());
    return text;
}

// The clock of a progress line's speed and time left.
double seconds_now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string progress_detail(int64_t frame, int64_t frames, int32_t fps, double started) {
    const double done_seconds = double(frame) / fps;
    const double spent = seconds_now() - started;
    char text[96];
    if (spent <= 0 || frame == 0) {
        std::snprintf(text, sizeof text, "%.1f of %.1f s", done_seconds, double(frames) / fps);
        return text;
    }
    const double speed = done_seconds / spent;
    const long left = long(double(frames - frame) / fps / speed + 0.5);
    std::snprintf(text, sizeof text, "%.1f of %.1f s  %.1fx  %ld:%02ld left", done_seconds,
                  double(frames) / fps, speed, left / 60, left % 60);
    return text;
}

// The tune as the intro plays it, from the first video frame on: the player's
// render from track 1, less what the intro has played before frame 1 shows
// and before the frames skipped, faded over the last `fade_frames` video
// frames.
bool write_sound(const std::string& path, int64_t skipped, int64_t frames, int64_t fade_frames,
                 int32_t fps) {
    api68_init_t init{};
    init.alloc = malloc;
    init.release = free;
    api68_t* engine = api68_init(&init);
    if (engine == nullptr) {
        cli_failure(tool, "cannot create the music engine: out of memory");
        return false;
    }
    if (api68_load_mem(engine, tune_image, tune_image_length) != 0 || api68_play(engine, 1) != 0) {
        api68_shutdown(engine);
        cli_failure(tool, "the tune cannot be played");
        return false;
    }
    // Whole sound frames a video frame at either rate: 735 or 882.
    const int64_t lead = timeline_tune_lead_frames(sound_rate, fps) + skipped * sound_rate / fps;
    const uint32_t total = uint32_t(frames * sound_rate / fps);
    const int64_t fade = fade_frames * sound_rate / fps;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        const int why = errno;
        api68_shutdown(engine);
        cli_failure(tool, "cannot create %s: %s", path.c_str(), std::strerror(why));
        return false;
    }
    // A long video's sound is large: say so before it fills a disk.
    cli_announce_size(tool, path.c_str(), wav_header_bytes + uint64_t(total) * 4);
    uint8_t header[wav_header_bytes];
    wav_file_header(header, total, sound_rate);
    bool ok = std::fwrite(header, 1, sizeof header, out) == sizeof header;
    constexpr int block_frames = 4410;
    std::vector<int16_t> block(2 * block_frames);
    for (int64_t skip = lead; skip > 0 && ok;) {
        const int n = skip < block_frames ? int(skip) : block_frames;
        music_render(engine, block.data(), n, music_back_to_track_1);
        skip -= n;
    }
    for (uint32_t done = 0; ok && done < total && !output_file_interrupted();) {
        const int n = total - done < uint32_t(block_frames) ? int(total - done) : block_frames;
        music_render(engine, block.data(), n, music_back_to_track_1);
        music_fade_out(block.data(), n, done, total, fade);
        ok = wav_file_write_frames(out, block.data(), uint32_t(n));
        done += uint32_t(n);
    }
    const int why = errno;
    if (std::fclose(out) != 0) ok = false;
    api68_shutdown(engine);
    if (!ok) cli_failure(tool, "cannot write %s: %s", path.c_str(), std::strerror(why));
    return ok;
}

std::vector<std::string> ffmpeg_arguments(const format& f, int width, int height, int32_t fps,
                                          const std::string& sound, const std::string& out) {
    std::vector<std::string> a = {"-hide_banner", "-nostdin", "-loglevel", "error", "-y",
                                  // The frames, on our standard input's pipe.
                                  "-f", "rawvideo", "-pix_fmt", f.lossless ? "rgb24" : "yuv420p",
                                  "-video_size",
                                  std::to_string(width) + "x" + std::to_string(height),
                                  "-framerate", std::to_string(fps), "-i", "pipe:0",
                                  // The tune, from its first sample on.
                                  "-i", "file:" + sound, "-map", "0:v", "-map", "1:a"};
    a.insert(a.end(), f.codecs.begin(), f.codecs.end());
    if (!f.lossless) {
        a.insert(a.end(), {"-crf", std::to_string(o.crf < 0 ? f.crf : o.crf)});
        a.insert(a.end(), yuv_tags.begin(), yuv_tags.end());
        a.insert(a.end(), lossy_headroom.begin(), lossy_headroom.end());
    }
    // By name, since OUT.part says nothing of the format; "file:" so that no
    // colon in the name is taken for a protocol.
    a.insert(a.end(), {"-f", f.muxer, "file:" + out});
    return a;
}

struct run_state {
    output_file out;
    std::string scratch; // a private folder: the sound's WAV and ffmpeg's log
    std::string sound_path;
    std::string log_path;
    child_process ffmpeg;
    cli_progress progress;
};

void remove_scratch(run_state* r) {
    scratch_folder_remove(r->scratch);
    r->scratch.clear();
}

int interrupted_end(run_state* r, const char* out_path) {
    cli_progress_clear(&r->progress);
    child_kill(&r->ffmpeg);
    output_file_abandon(&r->out);
    remove_scratch(r);
    cli_note(tool, "interrupted: %s %s", out_path, output_file_interrupted_left(r->out));
    return cli_status_interrupted;
}

int failed_end(run_state* r) {
    cli_progress_clear(&r->progress);
    child_kill(&r->ffmpeg);
    output_file_abandon(&r->out);
    remove_scratch(r);
    return cli_status_failure;
}

// `how` says how it ended (child_wait): killed, crashed, or its exit status.
int ffmpeg_failed(run_state* r, const char* what, const std::string& how) {
    cli_progress_clear(&r->progress);
    const std::string last = child_last_lines(r->log_path, ffmpeg_lines_shown);
    cli_failure(tool, "ffmpeg %s: it %s%s", what, how.c_str(),
                last.empty() ? ", and wrote no message" : "; its last words:");
    if (!last.empty()) std::fprintf(stderr, "%s\n", last.c_str());
    return failed_end(r);
}

int write_video(const std::string& ffmpeg, const format& f, const char* out_path) {
    const int32_t fps = int32_t(o.fps);
    const int scale = int(o.scale);
    const int64_t frames =
        o.seconds > 0 ? int64_t(std::llround(o.seconds * fps)) : default_frames(fps);
    if (frames < 1) return cli_usage_error(tool, "--seconds %g: shorter than a frame", o.seconds);
    const int64_t skipped = std::llround(o.start * fps);
    const int64_t fade_asked = std::llround(o.fade * fps);
    const int64_t fade_frames = fade_asked < frames ? fade_asked : frames;

    run_state r;
    // The scratch files live in a folder of their own, made new (never a
    // name in a shared /tmp that someone could have planted a link at).
    if (!scratch_folder_make(tool, "cracktro-video", &r.scratch)) return cli_status_failure;
    r.sound_path = (fs::path(r.scratch) / "sound.wav").string();
    r.log_path = (fs::path(r.scratch) / "ffmpeg.log").string();
    if (!output_file_open(tool, out_path, &r.out)) {
        remove_scratch(&r);
        if (!output_file_interrupted()) return cli_status_failure;
        cli_note(tool, "interrupted: %s not written", out_path);
        return cli_status_interrupted;
    }

    if (!write_sound(r.sound_path, skipped, frames, fade_frames, fps)) return failed_end(&r);
    if (output_file_interrupted()) return interrupted_end(&r, out_path);

    const int width = intro_window_width * scale, height = intro_window_height * scale;
#ifdef _WIN32
    const std::string ffmpeg_out = r.out.written;
    const int output = -1;
#else
    // ffmpeg writes the very file we opened, handed over as its descriptor
    // 3: whatever the name OUT.part comes to point at meanwhile is not
    // followed.
    const std::string ffmpeg_out = "/dev/fd/3";
    const int output = fileno(r.out.stream);
#endif
    std::string why;
    if (!child_start(ffmpeg, ffmpeg_arguments(f, width, height, fps, r.sound_path, ffmpeg_out),
                     r.log_path, &r.ffmpeg, &why, output)) {
        cli_failure(tool, "cannot run %s: %s", ffmpeg.c_str(), why.c_str());
        return failed_end(&r);
    }

    reset_intro();
    cube_setup();
    timeline_start_frame_clock(fps);
    const intro_frame_kind kind = f.lossless ? intro_frame_rgb : intro_frame_yuv;
    const size_t frame_bytes = intro_window_frame_bytes(kind, scale);
    // The frames are lent to the pipe, not copied into it (where the system
    // can): one must stay as it is until ffmpeg has read it, which is
    // certain once a pipe's worth has been written after it. So they take
    // turns in a ring a little larger than the pipe. The cube changes most
    // of the picture's rows every frame, so the picture is written whole;
    // the black and the band around it only when a frame of the ring last
    // held another band.
    const size_t pipe_bytes = child_pipe_bytes(&r.ffmpeg);
    const size_t ring = pipe_bytes == 0 ? 1 : pipe_bytes / frame_bytes + 2;
    std::vector<std::vector<uint8_t>> frame_ring(ring, std::vector<uint8_t>(frame_bytes));
    std::vector<int> band_held(ring, -1); // none yet
    uint8_t fade[256];
    // The intro up to --start, drawn and not shown: every frame's step
    // depends on the one before.
    for (int64_t k = 1; k <= skipped && !output_file_interrupted(); ++k) {
        timeline_frame_clock_pass();
        intro_compose_software();
        timeline_frame_clock_presented();
    }
    cli_progress_start(&r.progress, tool, "frames", uint64_t(frames), frames >= 3 * fps);
    const double started = seconds_now();
    for (int64_t k = 1; k <= frames; ++k) {
        timeline_frame_clock_pass();
        intro_compose_software();
        timeline_frame_clock_presented();
        const size_t turn = size_t(k) % ring;
        uint8_t* frame = frame_ring[turn].data();
        // In the fade the gain is the frames left after this one over the
        // fade's length: black at the last.
        const bool fading = frames - k < fade_frames;
        if (fading)
            for (int v = 0; v < 256; ++v)
                fade[v] = intro_fade_value(uint8_t(v), frames - k, fade_frames);
        const int band = fading ? fade[backdrop_grey] : backdrop_grey;
        intro_window_frame(kind, fading ? fade : nullptr, scale, frame, band_held[turn] == band);
        band_held[turn] = band;
        const bool written = child_lend(&r.ffmpeg, frame, frame_bytes);
        if (output_file_interrupted()) return interrupted_end(&r, out_path);
        if (!written) {
            // ffmpeg stopped reading: it failed, and says why in its log
            // (unless it was killed or crashed, which its end says).
            std::string how;
            child_wait(&r.ffmpeg, &how);
            if (output_file_interrupted()) return interrupted_end(&r, out_path);
            return ffmpeg_failed(&r, "stopped before the last frame", how);
        }
        cli_progress_update(&r.progress, uint64_t(k), progress_detail(k, frames, fps, started));
    }
    child_close_input(&r.ffmpeg);
    std::string how;
    const int status = child_wait(&r.ffmpeg, &how);
    if (output_file_interrupted()) return interrupted_end(&r, out_path);
    if (status != 0) return ffmpeg_failed(&r, "failed", how);
    // An empty file is no video, whatever ffmpeg's status says (a device or
    // a FIFO written in place has no size to tell).
    std::error_code error;
    if (!r.out.target.empty() && fs::file_size(r.out.written, error) == 0 && !error)
        return ffmpeg_failed(&r, "wrote no video", how);
    cli_progress_finish(&r.progress);
    remove_scratch(&r);
    if (!output_file_finish(tool, &r.out)) {
        if (!output_file_interrupted()) return cli_status_failure;
        cli_note(tool, "interrupted: %s not written", out_path);
        return cli_status_interrupted;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (!cli_open_standard_streams()) return cli_status_failure;
    seconds_default_text = default_text();
    cli_option options_shown[std::size(option_table)];
    for (size_t i = 0; i < std::size(option_table); ++i) options_shown[i] = option_table[i];
    options_shown[0].default_shown = seconds_default_text.c_str();
    tool.options = options_shown;

    std::vector<const char*> arguments;
    if (const int status = cli_parse(tool, argc, argv, &arguments); status != cli_go_on)
        return status;
    if (o.fps != 50 && o.fps != 60)
        return cli_usage_error(tool, "--fps %ld: must be 50 or 60", o.fps);
    const format* f = format_of(arguments[0]);
    if (f == nullptr)
        return cli_usage_error(tool, "%s: the name must end in .mp4, .webm or .mkv", arguments[0]);
    if (o.pages != nullptr && !own_pages_from_file(tool, o.pages)) return cli_status_failure;
    std::vector<uint8_t> tune;
    if (o.tune != nullptr) {
        if (!tune_file_check(tool, o.tune, &tune)) return cli_status_failure;
        tune_image = tune.data();
        tune_image_length = tune.size();
        tune_seconds = own_tune_seconds(&tune);
    } else {
        tune_seconds = main_tune_loop_seconds();
    }
    if (o.crf >= 0 && f->lossless)
        return cli_usage_error(tool, "--crf %ld: %s is lossless and takes no quality", o.crf,
                               arguments[0]);
    if (o.crf > f->highest_crf)
        return cli_usage_error(tool, "--crf %ld: must be a whole number from 0 to %ld for %s (%s)",
                               o.crf, f->highest_crf, f->extension, f->codec_name);

    const std::string ffmpeg = child_find_on_path(ffmpeg_name);
    if (ffmpeg.empty()) return cli_failure(tool, "%s", ffmpeg_missing);
#ifndef _WIN32
    // A write to an ffmpeg that has ended fails with EPIPE, which says so.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    return write_video(ffmpeg, *f, arguments[0]);
}
