// The two tunes as the program plays them: loaded by our engine and rendered,
// a replay frame at a time, with what Paula's channels do after every frame.
// The main tune sounds throughout, never clips, keeps all four channels busy
// and only repeats itself after more than a minute, from its start; the
// jingle loops without a click. Both routines write only periods of the
// equal-tempered table.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "engine/api68_internal.h"
#include "music/tunes.h"

namespace {

constexpr int rate = 44100;
constexpr int replay_rate = 50;
constexpr int frame_samples = rate / replay_rate; // 882: the replay calls fall on them

struct channel_state {
    bool dma;  // its DMA runs
    bool busy; // and it sounds: its volume and its sample are not zero
    uint16_t period;
    uint16_t volume;
    bool operator==(const channel_state&) const = default;
};

struct rendering {
    std::vector<int16_t> pcm; // interleaved left, right
    std::vector<std::array<channel_state, 4>> frames;
    std::vector<std::string> errors;
    bool loaded = false;
};

rendering render(const uint8_t* image, size_t length, double seconds) {
    rendering out;
    api68_init_t init{};
    init.alloc = malloc;
    init.release = free;
    api68_t* engine = api68_init(&init);
    if (engine == nullptr) return out;
    out.loaded = api68_load_mem(engine, image, length) == 0 && api68_play(engine, 1) == 0;
    const int frames = static_cast<int>(seconds * replay_rate);
    out.pcm.resize(static_cast<size_t>(frames) * frame_samples * 2);
    for (int f = 0; out.loaded && f < frames; ++f) {
        int status = api68_process(engine, &out.pcm[static_cast<size_t>(f) * frame_samples * 2],
                                   frame_samples);
        if (status < 0 || (status & api68_status_playing) == 0) out.errors.push_back("stopped");
        const paula_state& paula = api68_machine(engine)->paula;
        std::array<channel_state, 4> state{};
        for (int c = 0; c < 4; ++c) {
            const paula_channel& ch = paula.channel[c];
            state[c].dma = ch.active;
            state[c].busy = ch.active && ch.gain > 0 && ch.level != 0;
            state[c].period = ch.period;
            state[c].volume = ch.volume;
        }
        out.frames.push_back(state);
    }
    while (const char* text = api68_error(engine)) out.errors.emplace_back(text);
    api68_shutdown(engine);
    return out;
}

// The periods of the equal-tempered table, tuned for waves of 32 samples a
// cycle at A = 440 Hz on the PAL colour clock: in eighths of a semitone, or
// only on whole semitones.
std::set<int> table_periods(int steps_per_semitone) {
    std::set<int> out;
    for (int k = 0; k <= 120 * steps_per_semitone; ++k) {
        const double semitone = static_cast<double>(k) / steps_per_semitone;
        const double hz = 440.0 * std::pow(2.0, (semitone - 57.0) / 12.0);
        out.insert(static_cast<int>(std::lround(3546895.0 / (32.0 * hz))));
    }
    return out;
}

// What the music does in each replay frame, without the phases of its
// waves: the level in eight octave bands on each side.
constexpr int bands = 8;
using frame_print = std::array<double, 2 * bands>;

std::vector<frame_print> fingerprint(const rendering& r) {
    struct biquad {
        double b0, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };
    biquad filters[2][bands];
    for (int b = 0; b < bands; ++b) {
        const double w = 2.0 * M_PI * 62.5 * (1 << b) / rate, alpha = std::sin(w) / (2.0 * 1.41);
        const double a0 = 1.0 + alpha;
        for (int side = 0; side < 2; ++side)
            filters[side][b] = {alpha / a0, -alpha / a0, -2.0 * std::cos(w) / a0,
                                (1.0 - alpha) / a0};
    }
    std::vector<frame_print> out(r.frames.size());
    for (size_t f = 0; f < out.size(); ++f) {
        frame_print sums{};
        for (int i = 0; i < frame_samples; ++i)
            for (int side = 0; side < 2; ++side) {
                const double x = r.pcm[(f * frame_samples + i) * 2 + side];
                for (int b = 0; b < bands; ++b) {
                    biquad& q = filters[side][b];
                    const double y = q.b0 * x + q.b2 * q.x2 - q.a1 * q.y1 - q.a2 * q.y2;
                    q.x2 = q.x1;
                    q.x1 = x;
                    q.y2 = q.y1;
                    q.y1 = y;
                    sums[side * bands + b] += y * y;
                }
            }
        for (int k = 0; k < 2 * bands; ++k) out[f][k] = std::sqrt(sums[k] / frame_samples);
    }
    return out;
}

// How far the frames from `lag` on differ from those from 0 on, over
// `frames` frames: 0 when they are the same, near 1 when unrelated.
double difference(const std::vector<frame_print>& print, size_t lag, size_t frames) {
    double apart = 0, total = 0;
    for (size_t f = 0; f < frames; ++f)
        for (int k = 0; k < 2 * bands; ++k) {
            apart += std::fabs(print[f][k] - print[f + lag][k]);
            total += print[f][k] + print[f + lag][k];
        }
    return total > 0 ? apart / total : 0.0;
}

// Whether the routine plays the same from `first` + `lag` on as from `first`
// on, for `frames` replay frames: every channel's DMA and volume alike, and
// the period of every channel that is heard.
bool same_frames(const rendering& r, size_t first, size_t lag, size_t frames) {
    for (size_t f = first; f < first + frames; ++f)
        for (int c = 0; c < 4; ++c) {
            const channel_state &a = r.frames[f][c], &b = r.frames[f + lag][c];
            if (a.dma != b.dma || a.volume != b.volume || (a.volume != 0 && a.period != b.period))
                return false;
        }
    return true;
}

// The first lag (in replay frames, from `shortest` on) at which the music
// starts over, judged over `frames` frames from its second second on (the
// first notes may start over while the last ones still fade); 0 if none.
size_t loop_length(const rendering& r, size_t shortest, size_t frames) {
    for (size_t lag = shortest; replay_rate + lag + frames <= r.frames.size(); ++lag)
        if (same_frames(r, replay_rate, lag, frames)) return lag;
    return 0;
}

// What is heard again when the music starts over: the waves and the lead's
// pulse-width sweep run on at other phases, so the band levels differ a
// little (0.03 to 0.06 here), less than other bars of the same tunes do
// (0.10 and more).
constexpr double heard_again = 0.08;

// A seam's roughness: the energy of the sample-to-sample steps in the 10 ms
// after a point, and the quietest 5 ms around it.
struct seam {
    double steps;
    double quietest;
};

seam seam_at(const rendering& r, size_t sample) {
    seam s{0, 1e300};
    const size_t ten_ms = rate / 100, five_ms = rate / 200;
    for (size_t i = sample; i < sample + ten_ms; ++i)
        for (int side = 0; side < 2; ++side) {
            double d = r.pcm[(i + 1) * 2 + side] - r.pcm[i * 2 + side];
            s.steps += d * d;
        }
    for (size_t at = sample - 4 * five_ms; at < sample + 4 * five_ms; at += five_ms) {
        double sum = 0;
        for (size_t i = at; i < at + five_ms; ++i)
            for (int side = 0; side < 2; ++side)
                sum += double(r.pcm[i * 2 + side]) * r.pcm[i * 2 + side];
        s.quietest = std::min(s.quietest, std::sqrt(sum / (2 * five_ms)));
    }
    return s;
}

// The seam where the music starts over, `length` replay frames in, is no
// rougher than the music's own bar lines (a bar is 96 replay frames): no
// burst of steps, no dip in level.
void expect_smooth_seam(const rendering& r, size_t length) {
    seam worst{0, 1e300};
    for (size_t bar = 96; bar < length; bar += 96) {
        seam s = seam_at(r, bar * frame_samples);
        worst.steps = std::max(worst.steps, s.steps);
        worst.quietest = std::min(worst.quietest, s.quietest);
    }
    const seam loop = seam_at(r, length * frame_samples);
    EXPECT_LE(loop.steps, 1.5 * worst.steps);
    EXPECT_GE(loop.quietest, 0.5 * worst.quietest);
}

class main_tune : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        seventy = new rendering(render(main_tune_image, main_tune_image_length, 70));
    }
    static void TearDownTestSuite() {
        delete seventy;
        seventy = nullptr;
    }
    static inline rendering* seventy = nullptr;
};

TEST_F(main_tune, loads_and_plays_seventy_seconds_without_a_fault) {
    ASSERT_TRUE(seventy->loaded);
    EXPECT_EQ(seventy->frames.size(), 70u * replay_rate);
    EXPECT_TRUE(seventy->errors.empty()) << seventy->errors.front();
}

TEST_F(main_tune, is_never_silent_for_a_second) {
    const std::vector<int16_t>& pcm = seventy->pcm;
    const size_t second = rate, hop = rate / 10;
    double quietest = 1e300;
    size_t where = 0;
    for (size_t at = 0; (at + second) * 2 <= pcm.size(); at += hop) {
        double sum = 0;
        for (size_t i = at * 2; i < (at + second) * 2; ++i) sum += double(pcm[i]) * pcm[i];
        double level = std::sqrt(sum / (2 * second));
        if (level < quietest) {
            quietest = level;
            where = at;
        }
    }
    // -40 dB below full scale is still plainly heard; silence is 0.
    EXPECT_GT(quietest, 328.0) << "the second from " << double(where) / rate << " s";
}

TEST_F(main_tune, never_clips) {
    int16_t high = 0, low = 0;
    for (int16_t v : seventy->pcm) {
        high = std::max(high, v);
        low = std::min(low, v);
    }
    EXPECT_LT(high, 32767);
    EXPECT_GT(low, -32768);
    // Loud enough to be the intro's music, not a murmur.
    EXPECT_GT(std::max<int>(high, -low), 16384);
}

TEST_F(main_tune, keeps_all_four_channels_busy) {
    for (int c = 0; c < 4; ++c) {
        size_t busy = 0;
        for (const auto& frame : seventy->frames) busy += frame[c].busy;
        EXPECT_GT(busy, seventy->frames.size() / 2) << "channel " << c;
    }
}

TEST_F(main_tune, is_no_repetition_of_less_than_sixty_seconds) {
    for (size_t lag = replay_rate; lag <= 60u * replay_rate; ++lag)
        ASSERT_FALSE(same_frames(*seventy, 0, lag, seventy->frames.size() - lag))
            << "from " << double(lag) / replay_rate
            << " s on it plays what it played from the start";
}

TEST_F(main_tune, writes_only_periods_of_the_table) {
    const std::set<int> table = table_periods(8);
    for (size_t f = 0; f < seventy->frames.size(); ++f)
        for (int c = 0; c < 4; ++c) {
            if (!seventy->frames[f][c].dma) continue;
            ASSERT_TRUE(table.count(seventy->frames[f][c].period))
                << "period " << seventy->frames[f][c].period << " on channel " << c << " at frame "
                << f;
        }
}

TEST(main_tune_loop, starts_over_seamlessly_after_more_than_a_minute) {
    const rendering r = render(main_tune_image, main_tune_image_length, 200);
    ASSERT_TRUE(r.loaded);
    const size_t length = loop_length(r, replay_rate, 10 * replay_rate);
    ASSERT_NE(length, 0u) << "no loop within 190 seconds";
    EXPECT_GT(length, 60u * replay_rate);
    EXPECT_LT(difference(fingerprint(r), length, 10 * replay_rate), heard_again);
    EXPECT_EQ(length % 96, 0u) << "it starts over at a bar line, not " << length;
    EXPECT_EQ(length, size_t(main_tune_loop_replay_frames)) << "the length the tools are told";
    EXPECT_EQ(replay_rate, main_tune_replay_hz);
    expect_smooth_seam(r, length);
}

// Where the engine finds each tune's state repeating exactly, as --info says
// it: the jingle after its 384 frames; the main tune after two rounds of its
// song, since the lead's pulse-width sweep is at another phase when the song
// starts over the first time (see heard_again).
TEST(tunes, repeat_exactly_where_the_engine_finds_them_to) {
    const struct {
        const uint8_t* image;
        size_t length;
        uint32_t pass;
    } tunes[] = {{dialog_tune_image, dialog_tune_image_length, 384},
                 {main_tune_image, main_tune_image_length, 2 * 4992}};
    for (const auto& t : tunes) {
        SCOPED_TRACE(t.pass);
        api68_init_t init{};
        init.alloc = malloc;
        init.release = free;
        init.sampling_rate = 8000;
        api68_t* e = api68_init(&init);
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(api68_load_mem(e, t.image, t.length), 0);
        api68_loop_t search{};
        search.most_frames = 20 * 60 * replay_rate;
        search.work_budget = api68_loop_work_second; // what --info gives a lone track
        EXPECT_EQ(api68_find_loop(e, 1, &search), api68_loop_found);
        EXPECT_EQ(search.pass_frames, t.pass);
        EXPECT_EQ(search.compared, 1u) << "the hash agreed only where the music repeats";
        api68_shutdown(e);
    }
}

// What the main tune's pass of 9,984 frames (199.68 s, two rounds of its
// 99.84-second song) means: the routine plays the same notes again, frame
// for frame, and they sound as they did; but not sample for sample, since
// Paula's channels are then at other points of their waves (a new wave
// starts where the playing one ends its loop). data/tunes/README.md says so;
// should the samples come back exactly one day, it must say that instead.
TEST(main_tune_pass, plays_the_same_notes_again_but_not_the_same_samples) {
    constexpr size_t pass = 2 * main_tune_loop_replay_frames, compared = 30 * replay_rate;
    const rendering r =
        render(main_tune_image, main_tune_image_length, double(pass + compared) / replay_rate);
    ASSERT_TRUE(r.loaded);
    EXPECT_TRUE(same_frames(r, 0, pass, compared)) << "other notes from the first frame on";
    EXPECT_LT(difference(fingerprint(r), pass, compared), heard_again);
    size_t equal = 0;
    const size_t samples = compared * frame_samples * 2, lag = pass * frame_samples * 2;
    for (size_t i = 0; i < samples; ++i) equal += r.pcm[i] == r.pcm[i + lag];
    EXPECT_LT(equal, samples / 2) << equal << " of " << samples << " samples come back";
}

TEST(dialog_tune, loops_without_a_click) {
    const rendering r = render(dialog_tune_image, dialog_tune_image_length, 20);
    ASSERT_TRUE(r.loaded);
    EXPECT_TRUE(r.errors.empty()) << r.errors.front();
    const size_t length = loop_length(r, replay_rate, 2 * replay_rate);
    ASSERT_NE(length, 0u) << "no loop within 18 seconds";
    EXPECT_LT(difference(fingerprint(r), length, 2 * replay_rate), heard_again);
    EXPECT_EQ(length % 96, 0u) << "it starts over at a bar line, not " << length;
    expect_smooth_seam(r, length);
    int16_t peak = 0;
    for (int16_t v : r.pcm) peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(v)));
    EXPECT_LT(peak, 32767);
}

TEST(dialog_tune, writes_only_semitones_of_the_table) {
    const rendering r = render(dialog_tune_image, dialog_tune_image_length, 10);
    ASSERT_TRUE(r.loaded);
    const std::set<int> table = table_periods(1);
    size_t notes = 0;
    for (size_t f = 0; f < r.frames.size(); ++f)
        for (int c = 0; c < 4; ++c) {
            if (!r.frames[f][c].dma) continue;
            ++notes;
            ASSERT_TRUE(table.count(r.frames[f][c].period))
                << "period " << r.frames[f][c].period << " on channel " << c << " at frame " << f;
        }
    EXPECT_GT(notes, r.frames.size() * 3);
}

} // namespace
