// cracktro-video as a program: its videos read back with ffmpeg and ffprobe
// against cracktro-frames' frames and sc68-render's sound, and its statuses
// and leftovers when something goes wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fade_check.h"
#include "test_program.h"
#include "timeline/pacing.h"
#include "timeline/timeline.h"

namespace fs = std::filesystem;

namespace {

constexpr int window_width = 720, window_height = 576;
constexpr int sound_rate = 44100;

bool have(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

bool run_shell(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

class video_tool : public ::testing::Test {
  protected:
    void SetUp() override {
        work = test_scratch_directory("cracktro-video-test");
        mine = work / ".test";
        fs::create_directory(mine);
        tmp = mine / "tmp";
        fs::create_directory(tmp);
        if (!have("ffmpeg") || !have("ffprobe"))
            GTEST_SKIP() << "ffmpeg is not installed (scripts/setup.sh installs it)";
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(work, error);
    }

    // The tool in the work folder, its scratch files in a TMPDIR of the
    // test's own (so that what it leaves there can be seen), and `before`
    // (assignments such as PATH=...) in its environment.
    test_program_result video(const std::string& args, const std::string& before = "") {
        const fs::path out = mine / "stdout", err = mine / "stderr";
        const std::string command = "cd '" + work.string() + "' && TMPDIR='" + tmp.string() + "' " +
                                    before + " '" + CRACKTRO_VIDEO_TOOL + "' " + args + " >'" +
                                    out.string() + "' 2>'" + err.string() + "'";
        const int raw = std::system(command.c_str());
        test_program_result r = {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test_read_file(out),
                                 test_read_file(err)};
        fs::remove(out);
        fs::remove(err);
        return r;
    }

    // What the tool left in its TMPDIR, but for the names given.
    std::vector<std::string> left_in_tmp(const std::vector<std::string>& ours = {}) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(tmp)) {
            const std::string name = entry.path().filename().string();
            if (std::find(ours.begin(), ours.end(), name) == ours.end()) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // An ffmpeg of the test's own on PATH: a shell script with `body`.
    std::string fake_ffmpeg(const std::string& body) {
        const fs::path bin = mine / "bin";
        fs::create_directories(bin);
        std::ofstream(bin / "ffmpeg") << "#!/bin/sh\n" << body;
        fs::permissions(bin / "ffmpeg", fs::perms::owner_all);
        return "PATH='" + bin.string() + ":" + std::getenv("PATH") + "'";
    }

    // The names in the work folder, but for those the test made itself.
    std::vector<std::string> left_in_work(const std::vector<std::string>& ours = {}) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(work)) {
            const std::string name = entry.path().filename().string();
            if (name == ".test") continue;
            if (std::find(ours.begin(), ours.end(), name) == ours.end()) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Frames `wanted` (counted from 1) of a video, decoded to RGBA, one after
    // another.
    std::vector<uint8_t> decode_frames(const fs::path& video_path, const std::vector<int>& wanted) {
        std::string select;
        // Appended piece by piece: "..." + std::to_string() trips GCC 12's
        // -Wrestrict at -O3.
        for (int k : wanted) {
            if (!select.empty()) select += '+';
            select += "eq(n\\,";
            select += std::to_string(k - 1);
            select += ')';
        }
        const fs::path out = mine / "decoded.rgba";
        const std::string command =
            "ffmpeg -v error -y -i " + video_path.string() + " -vf 'select=" + select +
            "' -fps_mode passthrough -f rawvideo -pix_fmt rgba " + out.string();
        EXPECT_TRUE(run_shell(command)) << command;
        return test_read_bytes(out);
    }

    // The sound of a video, decoded to 16-bit stereo at 44,100 Hz.
    std::vector<int16_t> decode_sound(const fs::path& video_path) {
        const fs::path out = mine / "decoded.s16";
        const std::string command = "ffmpeg -v error -y -i " + video_path.string() +
                                    " -f s16le -ar 44100 -ac 2 " + out.string();
        EXPECT_TRUE(run_shell(command)) << command;
        const std::vector<uint8_t> b = test_read_bytes(out);
        std::vector<int16_t> s(b.size() / 2);
        std::memcpy(s.data(), b.data(), s.size() * 2);
        return s;
    }

    // The sound of a video as its decoder gives it, at its own rate, in
    // floating point: nothing above full scale is cut off yet.
    std::vector<float> decode_sound_float(const fs::path& video_path) {
        const fs::path out = mine / "decoded.f32";
        const std::string command = "ffmpeg -v error -y -i " + video_path.string() +
                                    " -f f32le -c:a pcm_f32le -ac 2 " + out.string();
        EXPECT_TRUE(run_shell(command)) << command;
        const std::vector<uint8_t> b = test_read_bytes(out);
        std::vector<float> s(b.size() / 4);
        std::memcpy(s.data(), b.data(), s.size() * 4);
        return s;
    }

    std::string probe(const fs::path& video_path, const std::string& entries,
                      const std::string& streams) {
        const fs::path out = mine / "probe.txt";
        const std::string command =
            "ffprobe -v error -select_streams " + streams + " -show_entries " + entries +
            " -of default=noprint_wrappers=1:nokey=1 " + video_path.string() + " > " + out.string();
        EXPECT_TRUE(run_shell(command)) << command;
        std::string text = test_read_file(out);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        return text;
    }

    // What cracktro-frames shows in frame k, presented as the window shows
    // it: the 320 x 200 picture at (40, 40) at twice its size on the grey
    // band of rows 40 to 439, black above and below, every pixel then a
    // scale x scale block. RGBA, alpha 255.
    std::vector<uint8_t> expected_frame(int k, int scale, const std::string& frames_options) {
        const fs::path dir = mine / ("frames-" + std::to_string(k));
        const test_program_result r = test_run_program(
            CRACKTRO_FRAMES_TOOL, "--frames " + std::to_string(k) + " --raw --out " + dir.string() +
                                      " " + frames_options);
        EXPECT_EQ(r.status, 0) << r.err;
        char name[32];
        std::snprintf(name, sizeof name, "frame-%05d.rgba", k);
        const std::vector<uint8_t> buffer = test_read_bytes(dir / name);
        fs::remove_all(dir);
        const int w = window_width * scale, h = window_height * scale;
        std::vector<uint8_t> frame(size_t(w) * h * 4, 0);
        if (buffer.size() != 512u * 512u * 4u) {
            ADD_FAILURE() << "no raw frame " << k;
            return frame;
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* out = &frame[(size_t(y) * w + x) * 4];
                out[3] = 255;
                const int wy = y / scale, wx = x / scale;
                if (wy < 40 || wy >= 440) continue;
                out[0] = out[1] = out[2] = 34;
                if (wx < 40 || wx >= 680) continue;
                const int sx = (wx - 40) / 2, sy = (wy - 40) / 2;
                for (int layer_row : {sy, 256 + sy}) {
                    const uint8_t* p = &buffer[(size_t(layer_row) * 512 + sx) * 4];
                    if (p[3] == 255) std::memcpy(out, p, 3);
                }
            }
        return frame;
    }

    // What sc68-render writes for a tune, as 16-bit stereo samples.
    std::vector<int16_t> rendered_tune(double seconds, const char* image = MAIN_TUNE_IMAGE) {
        const fs::path wav = mine / "tune.wav";
        const test_program_result r =
            test_run_program(SC68_RENDER_TOOL, std::string(image) + " " + wav.string() + " " +
                                                   std::to_string(seconds));
        EXPECT_EQ(r.status, 0) << r.err;
        const std::vector<uint8_t> b = test_read_bytes(wav);
        std::vector<int16_t> s(b.size() > 44 ? (b.size() - 44) / 2 : 0);
        if (!s.empty()) std::memcpy(s.data(), b.data() + 44, s.size() * 2);
        return s;
    }

    fs::path work;
    fs::path mine; // the test's own files, in the work folder, out of the tool's way
    fs::path tmp;  // the tool's TMPDIR
};

double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (i % 4 == 3) continue; // alpha
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
        ++n;
    }
    if (n == 0) return 0;
    if (sum == 0) return INFINITY;
    return 10.0 * std::log10(255.0 * 255.0 / (sum / double(n)));
}

// Where two frames first differ, for a failure's message.
std::string first_difference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want,
                             int width) {
    if (got.size() != want.size())
        return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size());
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i]) {
            const size_t pixel = i / 4;
            return "first at (" + std::to_string(pixel % size_t(width)) + ", " +
                   std::to_string(pixel / size_t(width)) + ")";
        }
    return "none";
}

double decibels(double ratio) {
    return 20 * std::log10(ratio);
}

template <typename T> double peak_of(const std::vector<T>& s, double full_scale) {
    double peak = 0;
    for (T v : s) peak = std::max(peak, std::fabs(double(v)) / full_scale);
    return peak;
}

template <typename T> double rms_of(const std::vector<T>& s, double full_scale) {
    double sum = 0;
    for (T v : s) sum += (double(v) / full_scale) * (double(v) / full_scale);
    return s.empty() ? 0 : std::sqrt(sum / double(s.size()));
}

// The lossless video made with --fade 0 decodes to exactly what
// cracktro-frames shows, presented as the window shows it, at the chosen
// frames, and to exactly sc68-render's tune from where the intro has it when
// frame 1 shows.
TEST_F(video_tool, lossless_video_is_our_frames_and_our_samples) {
    const struct {
        int fps, scale;
        double seconds;
        std::vector<int> frames; // counted from 1
    } cases[] = {
        // Past the cube's first flip (frame 511 at 60 frames a second).
        {60, 1, 8.6, {1, 2, 300, 511, 516}},
        // As on a 50 Hz display: one step a frame there too, the flip and
        // the hold by its clock; every pixel a 2 x 2 block.
        {50, 2, 1.0, {1, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.fps) + " frames a second, scale " + std::to_string(c.scale));
        const fs::path out = work / "intro.mkv";
        const test_program_result r = video("--fade 0 --seconds " + std::to_string(c.seconds) +
                                            " --fps " + std::to_string(c.fps) + " --scale " +
                                            std::to_string(c.scale) + " " + out.string());
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(left_in_work(), std::vector<std::string>{"intro.mkv"});

        // cracktro-frames runs at 60 frames a second; at 50 the timeline's
        // own flip and hold there take their place.
        std::string frames_options;
        if (c.fps != 60)
            frames_options =
                "--flip-from " +
                std::to_string(timeline_refreshes_past(cube_flip_delay_seconds, c.fps)) +
                " --hold-frames " +
                std::to_string(timeline_refreshes_past(page_hold_seconds(), c.fps));
        const int w = window_width * c.scale, h = window_height * c.scale;
        const size_t frame_bytes = size_t(w) * h * 4;
        const std::vector<uint8_t> decoded = decode_frames(out, c.frames);
        ASSERT_EQ(decoded.size(), frame_bytes * c.frames.size());
        for (size_t i = 0; i < c.frames.size(); ++i) {
            const std::vector<uint8_t> got(decoded.begin() + long(i * frame_bytes),
                                           decoded.begin() + long((i + 1) * frame_bytes));
            const std::vector<uint8_t> want = expected_frame(c.frames[i], c.scale, frames_options);
            EXPECT_TRUE(got == want)
                << "frame " << c.frames[i] << " differs, " << first_difference(got, want, w);
        }

        const int64_t frames = std::llround(c.seconds * c.fps);
        EXPECT_EQ(probe(out, "stream=nb_read_frames", "v:0 -count_frames"), std::to_string(frames));
        const std::vector<int16_t> sound = decode_sound(out);
        const int64_t lead = timeline_tune_lead_frames(sound_rate, c.fps);
        const size_t sound_frames = size_t(frames * sound_rate / c.fps);
        ASSERT_EQ(sound.size(), 2 * sound_frames);
        const std::vector<int16_t> tune = rendered_tune(c.seconds + 1);
        ASSERT_GE(tune.size(), 2 * (size_t(lead) + sound_frames));
        EXPECT_TRUE(std::equal(sound.begin(), sound.end(), tune.begin() + 2 * lead))
            << "the video's sound is not sc68-render's from sample " << lead;
        // Not a vacuous match: the tune sounds from the first frame.
        EXPECT_NE(std::count(sound.begin(), sound.begin() + 2 * 4410, int16_t(0)), 2 * 4410);
        fs::remove(out);
    }
}

// The fade in the lossless video, by default (2 s, as in the other formats)
// and as asked: the frames and samples before it exactly the intro's, then
// the sound down to silence at the last sample (fade_fault) and the picture
// to black at the last frame, no pixel brighter than the intro's and half as
// bright half way.
TEST_F(video_tool, a_fade_ends_the_lossless_video_in_black_and_silence) {
    constexpr int frames = 180;
    const struct {
        const char* args;
        int fade; // frames
    } cases[] = {{"", 120}, {"--fade 1 ", 60}};
    const std::vector<int16_t> tune = rendered_tune(4);
    const long lead = long(timeline_tune_lead_frames(sound_rate, 60));
    ASSERT_GE(tune.size(), 2 * size_t(lead + 3 * sound_rate));
    const std::vector<int16_t> unfaded(tune.begin() + 2 * lead,
                                       tune.begin() + 2 * (lead + 3 * sound_rate));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("cracktro-video ") + c.args + "--seconds 3");
        const int fade = c.fade;
        const fs::path out = work / "intro.mkv";
        const test_program_result r = video(std::string(c.args) + "--seconds 3 " + out.string());
        ASSERT_EQ(r.status, 0) << r.err;

        const std::vector<int16_t> sound = decode_sound(out);
        EXPECT_EQ(fade_fault(sound, unfaded, size_t(fade) * sound_rate / 60), "");

        // The last frame unfaded, the first two faded, the middle, the last two.
        const std::vector<int> shown = {frames - fade, frames - fade + 1, frames - fade / 2,
                                        frames - 1, frames};
        const size_t frame_bytes = size_t(window_width) * window_height * 4;
        const std::vector<uint8_t> decoded = decode_frames(out, shown);
        ASSERT_EQ(decoded.size(), frame_bytes * shown.size());
        int band_before = 256;
        for (size_t i = 0; i < shown.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(shown[i]));
            const std::vector<uint8_t> got(decoded.begin() + long(i * frame_bytes),
                                           decoded.begin() + long((i + 1) * frame_bytes));
            const std::vector<uint8_t> want = expected_frame(shown[i], 1, "");
            if (i == 0) {
                EXPECT_TRUE(got == want) << first_difference(got, want, window_width);
            }
            size_t brighter = 0, off_half = 0;
            for (size_t b = 0; b < got.size(); ++b) {
                if (b % 4 == 3) continue;
                if (got[b] > want[b]) ++brighter;
                if (std::abs(2 * int(got[b]) - int(want[b])) > 2) ++off_half;
            }
            EXPECT_EQ(brighter, 0u);
            if (shown[i] == frames - fade / 2) {
                EXPECT_EQ(off_half, 0u) << "not half as bright";
            }
            // The grey band left of the picture darkens frame by frame (in
            // a long fade its first step still rounds to the grey).
            const int band = got[(size_t(100) * window_width + 10) * 4];
            EXPECT_LE(band, band_before);
            if (i > 1) {
                EXPECT_LT(band, 34);
            }
            band_before = band;
        }
        const std::vector<uint8_t> last(decoded.end() - long(frame_bytes), decoded.end());
        for (size_t b = 0; b < last.size(); b += 4)
            ASSERT_TRUE(last[b] == 0 && last[b + 1] == 0 && last[b + 2] == 0)
                << "the last frame is not black at pixel " << b / 4;
        fs::remove(out);
    }
}

// The lossy formats fade by default, over 2 s: their last frame decodes to
// black and their sound ends in silence, and before the fade the picture is
// still the intro's.
TEST_F(video_tool, lossy_videos_fade_out_by_default) {
    constexpr int frames = 180;
    for (const char* name : {"intro.mp4", "intro.webm"}) {
        SCOPED_TRACE(name);
        const fs::path out = work / name;
        const test_program_result r = video("--seconds 3 " + out.string());
        ASSERT_EQ(r.status, 0) << r.err;
        const size_t frame_bytes = size_t(window_width) * window_height * 4;
        const std::vector<uint8_t> decoded = decode_frames(out, {frames - 120, frames});
        ASSERT_EQ(decoded.size(), 2 * frame_bytes);
        const std::vector<uint8_t> before(decoded.begin(), decoded.begin() + long(frame_bytes));
        // Measured 48.0 dB (mp4) and 43.6 dB (webm); a frame one step off
        // gives 29.0.
        const double measured = psnr(before, expected_frame(frames - 120, 1, ""));
        std::printf("%s: frame %d at %.1f dB\n", name, frames - 120, measured);
        EXPECT_GE(measured, 40.0);
        // Black within the codecs' noise (4 at most, measured).
        uint8_t brightest = 0;
        for (size_t b = frame_bytes; b < decoded.size(); ++b)
            if (b % 4 != 3) brightest = std::max(brightest, decoded[b]);
        EXPECT_LE(brightest, 6) << "the last frame is not black";

        // The level against the tune's: all of it (less the 2 dB of room)
        // before the fade, about a quarter at three quarters of the way
        // through, nothing at the end.
        const std::vector<int16_t> sound = decode_sound(out);
        const std::vector<int16_t> tune = rendered_tune(4);
        const long lead = long(timeline_tune_lead_frames(sound_rate, 60));
        ASSERT_GE(sound.size(), size_t(2 * 3 * sound_rate - 2 * 4410));
        auto level = [&](const std::vector<int16_t>& s, long from, long to) {
            const std::vector<int16_t> part(s.begin() + 2 * from, s.begin() + 2 * to);
            return rms_of(part, 32768);
        };
        const long second = sound_rate;
        const double room = std::pow(10.0, -2.0 / 20);
        EXPECT_NEAR(level(sound, second / 4, second) /
                        level(tune, lead + second / 4, lead + second),
                    room, 0.1);
        const long late = 5 * second / 2;
        EXPECT_NEAR(level(sound, late, late + second / 10) /
                        level(tune, lead + late, lead + late + second / 10),
                    room * 0.25, 0.08);
        EXPECT_LT(level(sound, 3 * second - second / 100, 3 * second - 1), 0.001);
        fs::remove(out);
    }
}

// --start: the video begins that far into the intro, its frames and samples
// those of a video from the start at that offset.
TEST_F(video_tool, a_later_start_shows_the_intro_from_there_in_step) {
    const struct {
        int fps;
        const char* start;
        int64_t skipped; // frames
        std::vector<int> frames;
    } cases[] = {
        // Past the cube's first flip, the second page being typed.
        {60, "9", 540, {1, 24}},
        // To the nearest frame: 2.515 s at 50 is 125.75 frames. Before the
        // flip and the first page's hold, which the 60 a second frames
        // would have elsewhere, a step a frame at either rate.
        {50, "2.515", 126, {1, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.fps) + " frames a second from " + c.start + " s");
        const fs::path out = work / "intro.mkv";
        const test_program_result r =
            video("--fade 0 --seconds 0.4 --start " + std::string(c.start) + " --fps " +
                  std::to_string(c.fps) + " " + out.string());
        ASSERT_EQ(r.status, 0) << r.err;
        const size_t frame_bytes = size_t(window_width) * window_height * 4;
        const std::vector<uint8_t> decoded = decode_frames(out, c.frames);
        ASSERT_EQ(decoded.size(), frame_bytes * c.frames.size());
        for (size_t i = 0; i < c.frames.size(); ++i) {
            const std::vector<uint8_t> got(decoded.begin() + long(i * frame_bytes),
                                           decoded.begin() + long((i + 1) * frame_bytes));
            const std::vector<uint8_t> want = expected_frame(int(c.skipped) + c.frames[i], 1, "");
            EXPECT_TRUE(got == want) << "frame " << c.frames[i] << " differs, "
                                     << first_difference(got, want, window_width);
        }
        const std::vector<int16_t> sound = decode_sound(out);
        const size_t from =
            size_t(timeline_tune_lead_frames(sound_rate, c.fps) + c.skipped * sound_rate / c.fps);
        const std::vector<int16_t> tune = rendered_tune(std::atof(c.start) + 1);
        ASSERT_EQ(sound.size(), size_t(2 * (sound_rate * 2 / 5)));
        ASSERT_GE(tune.size(), 2 * from + sound.size());
        EXPECT_TRUE(std::equal(sound.begin(), sound.end(), tune.begin() + long(2 * from)))
            << "the sound is not the tune's from sample " << from;
        fs::remove(out);
    }
}

// --crf reaches the encoder as given, or the format's own when none is; the
// lossless format is given none. x264 writes what it was given into the
// stream itself.
TEST_F(video_tool, the_quality_asked_reaches_the_encoder) {
    const fs::path record = mine / "arguments";
    const std::string recording =
        fake_ffmpeg("printf '%s\n' \"$@\" >'" + record.string() + "'; exit 1\n");
    const struct {
        const char* args;
        const char* crf; // "" when there must be none
    } cases[] = {
        {"--crf 23 a.mp4", "23"},  {"--crf 0 a.mp4", "0"},
        {"--crf 51 a.mp4", "51"},  {"a.mp4", "18"},
        {"--crf 63 a.webm", "63"}, {"--crf 4 a.webm", "4"},
        {"a.webm", "30"},          {"a.mkv", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        fs::remove(record);
        video(std::string("--seconds 0.1 ") + c.args, recording);
        std::vector<std::string> given;
        std::istringstream lines(test_read_file(record));
        for (std::string line; std::getline(lines, line);) given.push_back(line);
        ASSERT_FALSE(given.empty()) << "ffmpeg was not run";
        const auto at = std::find(given.begin(), given.end(), "-crf");
        if (*c.crf == 0) {
            EXPECT_TRUE(at == given.end());
            continue;
        }
        ASSERT_TRUE(at != given.end() && at + 1 != given.end());
        EXPECT_EQ(at[1], c.crf);
        EXPECT_EQ(std::count(given.begin(), given.end(), "-crf"), 1);
    }

    const fs::path out = work / "intro.mp4";
    const test_program_result r = video("--crf 37 --seconds 0.2 " + out.string());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string stream = test_read_file(out);
    EXPECT_NE(stream.find(" crf=37.0 "), std::string::npos) << "x264 was not given CRF 37";
}

// The lossy formats: their codecs, 60 frames a second, the asked duration to
// a frame, and a decoded frame close to ours (without the fade at the end,
// which would darken the frames compared).
TEST_F(video_tool, lossy_videos_hold_their_codecs_and_look_like_ours) {
    const struct {
        const char* name;
        int scale;
        double seconds;
        int frame;
        const char* video_codec;
        const char* audio_codec;
        double least_psnr; // dB, from what was measured (see below)
    } cases[] = {
        // Measured: 48.1 dB (mp4) and 47.4 dB (webm) at frame 90 of 2 s,
        // 49.2 dB at frame 30 of the mp4 at scale 2. The frame after the one
        // compared gives 29.0 dB; frames converted with BT.709's matrix but
        // marked as BT.601's (so decoded with the other one) 41.5 to 41.8.
        {"intro.mp4", 1, 2, 90, "h264", "aac", 45.0},
        {"intro.webm", 1, 2, 90, "vp9", "opus", 45.0},
        {"intro.mp4", 2, 1, 30, "h264", "aac", 45.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(c.scale));
        const fs::path out = work / c.name;
        const test_program_result r =
            video("--fade 0 --seconds " + std::to_string(c.seconds) + " --scale " +
                  std::to_string(c.scale) + " " + out.string());
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(left_in_work(), std::vector<std::string>{c.name});
        EXPECT_EQ(probe(out, "stream=codec_name", "v:0"), c.video_codec);
        EXPECT_EQ(probe(out, "stream=codec_name", "a:0"), c.audio_codec);
        EXPECT_EQ(probe(out, "stream=r_frame_rate", "v:0"), "60/1");
        EXPECT_EQ(probe(out, "stream=width,height", "v:0"),
                  std::to_string(720 * c.scale) + "\n" + std::to_string(576 * c.scale));
        const double duration = std::atof(probe(out, "format=duration", "v:0").c_str());
        EXPECT_NEAR(duration, c.seconds, 1.0 / 60) << "the asked duration to one frame";
        const double measured =
            psnr(decode_frames(out, {c.frame}), expected_frame(c.frame, c.scale, ""));
        std::printf("%s at scale %d: frame %d at %.1f dB\n", c.name, c.scale, c.frame, measured);
        EXPECT_GE(measured, c.least_psnr);

        // The sound lines up with the picture to the sample, as in the
        // lossless video: of the shifts around it, the tune from the lead
        // (sc68-render's) is nearest the decoded sound at none. The codecs'
        // own delays (AAC's priming, Opus' pre-skip) are the containers' to
        // take away.
        const std::vector<int16_t> sound = decode_sound(out);
        const std::vector<int16_t> tune = rendered_tune(c.seconds + 1);
        const long lead = long(timeline_tune_lead_frames(sound_rate, 60));
        const long from = sound_rate / 2, window = 4096, widest = 1000;
        ASSERT_GE(long(sound.size()) / 2, from + window + widest);
        long best_shift = widest + 1;
        double best = 0;
        for (long shift = -widest; shift <= widest; ++shift) {
            double sum = 0;
            for (long i = from; i < from + window; ++i) {
                const double d =
                    double(sound[size_t(2 * (i + shift))]) - double(tune[size_t(2 * (i + lead))]);
                sum += d * d;
            }
            if (best_shift > widest || sum < best) best = sum, best_shift = shift;
        }
        EXPECT_EQ(best_shift, 0) << "the sound is " << best_shift << " samples off";
        fs::remove(out);
    }
}

// The lossy codecs' decoded sound overshoots the tune's peaks; their videos
// leave them room, so that nothing clips, and the lossless one keeps the
// samples exactly (lossless_video_is_our_frames_and_our_samples). Measured
// on these 12 s: the tune peaks at -1.44 dBFS (RMS -14.44); without the room
// Opus decodes to +0.22 dBFS (5 samples past full scale at 16 bits), AAC to
// -1.22; 2 dB softer, -1.89 and -3.35 (RMS 2.44 and 2.06 dB below the
// tune's: Opus drops a little of the highest partials on its own).
TEST_F(video_tool, lossy_videos_leave_their_codecs_headroom) {
    constexpr double seconds = 12;
    const std::vector<int16_t> tune = rendered_tune(seconds + 1);
    const long lead = long(timeline_tune_lead_frames(sound_rate, 60));
    const std::vector<int16_t> shown(tune.begin() + 2 * lead,
                                     tune.begin() + 2 * (lead + long(seconds * sound_rate)));
    const double tune_peak = peak_of(shown, 32768), tune_rms = rms_of(shown, 32768);
    std::printf("the tune: peak %.2f dBFS, RMS %.2f dBFS\n", decibels(tune_peak),
                decibels(tune_rms));
    for (const char* name : {"intro.webm", "intro.mp4"}) {
        SCOPED_TRACE(name);
        const fs::path out = work / name;
        // Unfaded: the music's level throughout, to compare with the tune's.
        const test_program_result r = video("--fade 0 --seconds 12 " + out.string());
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<float> sound = decode_sound_float(out);
        const double peak = peak_of(sound, 1.0), rms = rms_of(sound, 1.0);
        std::printf("%s: peak %.2f dBFS, RMS %.2f dBFS\n", name, decibels(peak), decibels(rms));
        // At least 1 dB below full scale: room for what another decoder
        // or a resampler adds.
        EXPECT_LT(decibels(peak), -1.0);
        // The same music, 2 dB softer: no more taken away than the room.
        EXPECT_NEAR(decibels(rms / tune_rms), -2.0, 0.6);
        fs::remove(out);
    }
}

// On a terminal a progress line: the frames, the seconds of video, the speed
// and the time left. (Through a pipe nothing: the other tests see an empty
// stderr.)
TEST_F(video_tool, shows_its_progress_on_a_terminal) {
    if (!have("script")) GTEST_SKIP() << "script (bsdutils) is not installed";
    const fs::path typescript = mine / "typescript";
    const std::string command =
        std::string("'") + CRACKTRO_VIDEO_TOOL + "' --seconds 3 " + (work / "intro.mp4").string();
    ASSERT_TRUE(
        run_shell("script -qec \"" + command + "\" /dev/null >'" + typescript.string() + "' 2>&1"));
    const std::string shown = test_read_file(typescript);
    EXPECT_NE(shown.find("\rcracktro-video [###############---------------]  50%  90/180 frames"
                         "  1.5 of 3.0 s  "),
              std::string::npos)
        << shown.substr(0, 300);
    EXPECT_NE(shown.find("x  0:"), std::string::npos) << "the speed and the time left";
    EXPECT_NE(shown.find(" left"), std::string::npos);
    EXPECT_NE(shown.find("100%  180/180 frames  3.0 of 3.0 s"), std::string::npos);
    EXPECT_EQ(left_in_work(), std::vector<std::string>{"intro.mp4"});
}

// An intro of one's own: the pages of a file typed, another image's tune,
// both exactly as cracktro-frames and sc68-render give them.
TEST_F(video_tool, lossless_video_has_the_pages_and_the_tune_it_is_given) {
    const fs::path pages = mine / "pages.txt", out = work / "own.mkv";
    std::ofstream(pages, std::ios::binary) << "OUR OWN GREETING\n%\nAND ITS SECOND PAGE\n";
    const test_program_result r =
        video("--fade 0 --seconds 1.5 --pages " + pages.string() + " --tune " +
              std::string(DIALOG_TUNE_IMAGE) + " " + out.string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(left_in_work(), std::vector<std::string>{"own.mkv"});
    const std::vector<int> frames = {2, 20, 90};
    const int w = window_width, h = window_height;
    const size_t frame_bytes = size_t(w) * h * 4;
    const std::vector<uint8_t> decoded = decode_frames(out, frames);
    ASSERT_EQ(decoded.size(), frame_bytes * frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        const std::vector<uint8_t> got(decoded.begin() + long(i * frame_bytes),
                                       decoded.begin() + long((i + 1) * frame_bytes));
        const std::vector<uint8_t> want = expected_frame(frames[i], 1, "--pages " + pages.string());
        EXPECT_TRUE(got == want) << "frame " << frames[i] << " differs, "
                                 << first_difference(got, want, w);
        // Not our pages: the default frame differs once a letter is typed.
        if (frames[i] > 2) {
            EXPECT_FALSE(got == expected_frame(frames[i], 1, ""));
        }
    }
    const std::vector<int16_t> sound = decode_sound(out);
    const int64_t lead = timeline_tune_lead_frames(sound_rate, 60);
    const size_t sound_frames = size_t(90 * sound_rate / 60);
    ASSERT_EQ(sound.size(), 2 * sound_frames);
    const std::vector<int16_t> tune = rendered_tune(2.5, DIALOG_TUNE_IMAGE);
    ASSERT_GE(tune.size(), 2 * (size_t(lead) + sound_frames));
    EXPECT_TRUE(std::equal(sound.begin(), sound.end(), tune.begin() + 2 * lead))
        << "the video's sound is not sc68-render's of the tune given, from sample " << lead;
    EXPECT_NE(std::count(sound.begin(), sound.end(), int16_t(0)), long(sound.size()));
}

// Pages or a tune that cannot be used: status 1, the file named, nothing
// written, ffmpeg never started.
TEST_F(video_tool, pages_or_tune_that_cannot_be_used_fail_with_status_1) {
    const fs::path pages = mine / "pages.txt";
    std::ofstream(pages, std::ios::binary) << "FINE\nFINE\nN\xC3\x96\n";
    const struct {
        std::string args, says;
    } cases[] = {
        {"--pages " + pages.string(),
         pages.string() + ":3:2: '\xC3\x96' (U+00D6) is not in the font"},
        {"--tune " + pages.string(), "cannot load " + pages.string() + ": it is not an SC68"},
        {"--tune " + (mine / "none.sc68").string(), "cannot open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const test_program_result r = video(c.args + " intro.mkv");
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("cracktro-video: " + c.says), std::string::npos) << r.err;
        EXPECT_EQ(left_in_work(), std::vector<std::string>{});
        EXPECT_EQ(left_in_tmp(), std::vector<std::string>{});
    }
}

// Bad arguments: status 2, a pointer to --help, nothing written.
TEST_F(video_tool, bad_arguments_are_usage_errors_that_leave_nothing) {
    const struct {
        const char* args;
        const char* says;
    } cases[] = {
        {"", "missing OUT"},
        {"a.mkv b.mkv", "unexpected argument 'b.mkv'"},
        {"--scale 5 a.mkv", "--scale 5: must be a whole number from 1 to 4"},
        {"--scale 0 a.mkv", "--scale 0"},
        {"--fps 55 a.mkv", "--fps 55: must be 50 or 60"},
        {"--fps 30 a.mkv", "--fps 30"},
        {"--seconds 0 a.mkv", "--seconds 0"},
        {"--seconds nan a.mkv", "--seconds nan"},
        {"--seconds 0.001 a.mkv", "shorter than a frame"},
        {"a.avi", "a.avi: the name must end in .mp4, .webm or .mkv"},
        {"a", "the name must end in"},
        {"--bogus a.mkv", "--bogus"},
        {"--crf 52 a.mp4", "--crf 52: must be a whole number from 0 to 51 for .mp4 (H.264)"},
        {"--crf 64 a.webm", "--crf 64: must be a whole number, 0 to 51 for .mp4 (H.264) and 0 "
                            "to 63 for .webm (VP9)"},
        {"--crf -1 a.mp4", "--crf -1: must be a whole number"},
        {"--crf 20.5 a.webm", "--crf 20.5: must be a whole number"},
        {"--crf 20 a.mkv", "--crf 20: a.mkv is lossless and takes no quality"},
        {"--fade -1 a.mp4", "--fade -1: must be a number from 0 to 24000"},
        {"--fade 1e6 a.mkv", "--fade 1e6: must be a number from 0 to 24000"},
        {"--start -0.5 a.mkv", "--start -0.5: must be a number from 0 to 24000"},
        {"--start x a.mkv", "--start x: must be a number from 0 to 24000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const test_program_result r = video(c.args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Try 'cracktro-video --help' for more."), std::string::npos) << r.err;
        EXPECT_EQ(left_in_work(), std::vector<std::string>{});
    }
}

// Without ffmpeg on PATH: a message that names the package, status 1, and
// nothing written; the same for an OUT that cannot be written.
TEST_F(video_tool, missing_ffmpeg_and_unwritable_out_fail_with_status_1) {
    const char* path = std::getenv("PATH");
    const std::string saved = path ? path : "";
    const fs::path empty = work / "no-programs";
    fs::create_directory(empty);
    setenv("PATH", empty.c_str(), 1);
    const test_program_result missing = video("--seconds 1 intro.mkv");
    setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "cracktro-video: ffmpeg is not installed (not found on PATH): install "
                           "Debian's ffmpeg package (apt install ffmpeg)\n");
    EXPECT_EQ(left_in_work({"no-programs"}), std::vector<std::string>{});

    const test_program_result unwritable = video("--seconds 1 no-such-folder/intro.mkv");
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.err.find("cracktro-video: cannot create no-such-folder/intro.mkv.part"),
              std::string::npos)
        << unwritable.err;
    EXPECT_EQ(left_in_work({"no-programs"}), std::vector<std::string>{});
    EXPECT_EQ(left_in_tmp(), std::vector<std::string>{});
}

// An ffmpeg that fails: its last lines are shown, status 1, nothing left.
TEST_F(video_tool, a_failing_ffmpeg_is_shown_with_its_last_lines) {
    std::string script;
    for (int i = 1; i <= 12; ++i) script += "echo 'line " + std::to_string(i) + "' >&2\n";
    script += "exit 3\n";
    const test_program_result r = video("--seconds 1 intro.mkv", fake_ffmpeg(script));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cracktro-video: ffmpeg "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(": it exited with status 3; its last words:\n"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("line 5\nline 6\nline 7\nline 8\nline 9\nline 10\nline 11\nline 12\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("line 4\n"), std::string::npos) << "only the last lines: " << r.err;
    EXPECT_EQ(left_in_work(), std::vector<std::string>{});
    EXPECT_EQ(left_in_tmp(), std::vector<std::string>{});
}

// An ffmpeg that is killed (the OOM killer, a user's kill), crashes, or ends
// without a word, while it reads the frames or after the last: the tool says
// how it ended, ends with 1, and leaves neither OUT, OUT.part, the sound's
// WAV nor the log.
TEST_F(video_tool, an_ffmpeg_that_dies_is_told_and_leaves_nothing) {
    // The script reads a little (or all) of the frames, then ends as told;
    // no core file is left in the work folder.
    const struct {
        const char* name;
        const char* script;
        const char* says;
    } cases[] = {
        {"killed", "head -c 100000 >/dev/null; kill -KILL $$\n",
         "cracktro-video: ffmpeg stopped before the last frame: it was ended by SIGKILL (Killed), "
         "and wrote no message\n"},
        {"terminated", "head -c 100000 >/dev/null; kill -TERM $$\n",
         "cracktro-video: ffmpeg stopped before the last frame: it was ended by SIGTERM "
         "(Terminated), and wrote no message\n"},
        {"crashed", "ulimit -c 0; head -c 100000 >/dev/null; kill -SEGV $$\n",
         "cracktro-video: ffmpeg stopped before the last frame: it crashed with SIGSEGV "
         "(Segmentation fault), and wrote no message\n"},
        {"gone without a word", "exit 1\n",
         "cracktro-video: ffmpeg stopped before the last frame: it exited with status 1, and "
         "wrote no message\n"},
        {"gone at once, content", "exit 0\n",
         "cracktro-video: ffmpeg stopped before the last frame: it exited with status 0, and "
         "wrote no message\n"},
        {"killed after the last frame", "cat >/dev/null; kill -KILL $$\n",
         "cracktro-video: ffmpeg failed: it was ended by SIGKILL (Killed), and wrote no "
         "message\n"},
        {"failing after the last frame without a word", "cat >/dev/null; exit 1\n",
         "cracktro-video: ffmpeg failed: it exited with status 1, and wrote no message\n"},
        {"content, having written nothing", "cat >/dev/null; exit 0\n",
         "cracktro-video: ffmpeg wrote no video: it exited with status 0, and wrote no "
         "message\n"},
        {"a last word without a line end", "cat >/dev/null; printf 'out of disk' >&2; exit 1\n",
         "cracktro-video: ffmpeg failed: it exited with status 1; its last words:\nout of disk\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test_program_result r = video("--seconds 0.5 intro.mkv", fake_ffmpeg(c.script));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.says);
        EXPECT_EQ(left_in_work(), std::vector<std::string>{});
        EXPECT_EQ(left_in_tmp(), std::vector<std::string>{});
    }
}

// TMPDIR missing, a regular file, or set but empty: a message that names
// it, status 1, and nothing left (OUT.part is not even begun).
TEST_F(video_tool, an_unusable_tmpdir_is_named_and_leaves_nothing) {
    std::ofstream(mine / "plain") << "x";
    const struct {
        std::string tmpdir;
        std::string says;
    } cases[] = {
        {(mine / "missing").string(), "cracktro-video: cannot make a scratch folder in TMPDIR (" +
                                          (mine / "missing").string() +
                                          "): No such file or directory\n"},
        {(mine / "plain").string(), "cracktro-video: cannot make a scratch folder in TMPDIR (" +
                                        (mine / "plain").string() + "): Not a directory\n"},
        {"", "cracktro-video: TMPDIR is set but empty: set it to a folder for temporary files, or "
             "unset it for /tmp\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("TMPDIR=" + c.tmpdir);
        const test_program_result r = video("--seconds 0.5 intro.mkv", "TMPDIR='" + c.tmpdir + "'");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.says);
        EXPECT_EQ(left_in_work(), std::vector<std::string>{});
    }
}

// Links planted where the tool writes: at OUT.part beside OUT, and at the
// names in TMPDIR that the scratch files once had (from the process id).
// None is followed: what they name keeps its bytes, and the video is
// written all the same. The scratch files are in a folder of their own that
// only the user can enter.
TEST_F(video_tool, links_planted_where_it_writes_are_never_followed) {
    const fs::path victim = mine / "victim";
    std::ofstream(victim) << "precious";
    fs::create_symlink(victim, work / "intro.mkv.part");
    const fs::path out_file = mine / "stdout", err_file = mine / "stderr";
    const pid_t pid = fork();
    if (pid == 0) {
        // The names the tool's process would have had for its scratch files.
        const std::string stem = (tmp / ("cracktro-video-" + std::to_string(getpid()))).string();
        symlink(victim.c_str(), (stem + ".wav").c_str());
        symlink(victim.c_str(), (stem + ".log").c_str());
        setenv("TMPDIR", tmp.c_str(), 1);
        if (chdir(work.c_str()) != 0) _exit(126);
        const int fd = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        execl(CRACKTRO_VIDEO_TOOL, CRACKTRO_VIDEO_TOOL, "--seconds", "0.5", "intro.mkv",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int raw = 0;
    waitpid(pid, &raw, 0);
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0) << test_read_file(err_file);
    const std::string kept = test_read_file(victim);
    EXPECT_TRUE(kept == "precious") << "the link's target was written: " << kept.size() << " bytes";
    EXPECT_EQ(left_in_work(), std::vector<std::string>{"intro.mkv"});
    EXPECT_FALSE(fs::is_symlink(work / "intro.mkv"));
    EXPECT_EQ(probe(work / "intro.mkv", "stream=codec_name", "v:0"), "ffv1");
    const std::string stem = "cracktro-video-" + std::to_string(pid);
    EXPECT_EQ(left_in_tmp(), (std::vector<std::string>{stem + ".log", stem + ".wav"}));

    // What ffmpeg is given: the sound in a new folder in TMPDIR, open to its
    // owner only, beside nothing but the log.
    const fs::path record = mine / "record";
    const std::string script = "for a; do case $a in file:*.wav) d=$(dirname \"${a#file:}\"); "
                               "{ stat -c '%a %F' \"$d\"; stat -c %F \"${a#file:}\"; } >'" +
                               record.string() + "'; dirname \"$d\" >>'" + record.string() +
                               "'; ls \"$d\" >>'" + record.string() + "';; esac; done; exit 1\n";
    video("--seconds 0.5 intro.mkv", fake_ffmpeg(script));
    EXPECT_EQ(test_read_file(record),
              "700 directory\nregular file\n" + tmp.string() + "\nffmpeg.log\nsound.wav\n");
    EXPECT_EQ(left_in_tmp({stem + ".log", stem + ".wav"}), std::vector<std::string>{});
}

// SIGINT or SIGTERM while the frames go to ffmpeg: status 130, neither OUT
// nor OUT.part left, nor the sound's scratch file.
TEST_F(video_tool, an_interrupt_mid_run_leaves_nothing) {
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig == SIGINT ? "SIGINT" : "SIGTERM");
        const fs::path out = work / "intro.mkv";
        const fs::path part = work / "intro.mkv.part";
        const fs::path err =
            work.parent_path() / ("cracktro-video-test-err-" + std::to_string(getpid()));
        const pid_t pid = fork();
        if (pid == 0) {
            const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 2);
            setenv("TMPDIR", tmp.c_str(), 1);
            execl(CRACKTRO_VIDEO_TOOL, CRACKTRO_VIDEO_TOOL, "--seconds", "120", out.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        // Until ffmpeg has written some of the video.
        for (int i = 0; i < 1000; ++i) {
            std::error_code error;
            if (fs::exists(part) && fs::file_size(part, error) > 100000) break;
            usleep(10000);
        }
        ASSERT_TRUE(fs::exists(part)) << "no partial video after ten seconds";
        const std::vector<std::string> scratch = left_in_tmp();
        ASSERT_EQ(scratch.size(), 1u);
        EXPECT_EQ(scratch[0].rfind("cracktro-video-", 0), 0u) << scratch[0];
        EXPECT_TRUE(fs::exists(tmp / scratch[0] / "sound.wav"));
        kill(pid, sig);
        int raw = 0;
        waitpid(pid, &raw, 0);
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), 130);
        EXPECT_EQ(test_read_file(err),
                  "cracktro-video: interrupted: " + out.string() + " not written\n");
        fs::remove(err);
        EXPECT_EQ(left_in_work(), std::vector<std::string>{});
        EXPECT_EQ(left_in_tmp(), std::vector<std::string>{});
    }
}

} // namespace
