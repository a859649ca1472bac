// tune-compile SONG.tune OUT.s: turns a song written as text (waves,
// instruments, patterns a bar a line, the order they play in) into the 68000
// assembler source of its music data: the replay routine it plays on
// (included) and the song's tables in the routines' byte format.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cli/cli.h"

namespace {

// Reads a song's text line by line into one tune_song, checks it as a whole, then writes it as
// tables for a 68000 replay routine. main runs read_song, check_song and write_source in that
// order, each relying on what the one before has checked. Names are looked up while reading and
// become indices into the song's vectors, so those vectors must keep their order from then on.
// check_song fills a compiled with the choice of routine, the period table's span and the event
// lengths, which the writing functions use. Errors in the song go through fail, which sets the
// shared flag failed.
constexpr double paula_clock = 3546895.0;
constexpr int steps_per_semitone = 8; // the period table's resolution when pitches glide or wobble
constexpr int reference_length = 32;  // the period table is tuned for waves of 32 samples a cycle
constexpr int lowest_period = 124;    // Paula's DMA fetches no faster
// write_pattern selects an instrument with the byte 0xe0 plus its index, so sixteen of them fill
// 0xe0 to 0xef and a seventeenth would read as a chord.
constexpr int most_instruments = 16;
// A chord is selected with 0xf0 plus its index. Fourteen end at 0xfd, because 0xfe marks a glide
// and 0xff ends the pattern. The plain note's {0} takes one of the fourteen places.
constexpr int most_chords = 14;
// A sequence names a pattern in one byte and ends with 0xff, which leaves the indices 0 to 254.
// Rests are written as patterns too, so write_source checks the sum again.
constexpr int most_patterns = 255;
constexpr int channels = 4;
constexpr int wave_space = 0x38000; // from the workspace to below the stack at the top of RAM

const cli_argument argument_table[] = {
    {"SONG.tune", "the song's text"},
    {"OUT.s", "the 68000 source to write: the routine it plays on, included, and the song's data"},
};

const cli_tool tool = {
    .name = "tune-compile",
    .synopsis = "SONG.tune OUT.s",
    .summary = "Turns a song written as text (waves, instruments, patterns a bar a line, the\n"
               "order they play in) into the 68000 source of its music data, on the small\n"
               "replay routine when the song needs no more, else on the full one.",
    .arguments = argument_table,
    .fewest_arguments = 2,
    .most_arguments = 2,
    .notes = "Exit status: 0 done, 1 the song has an error (said with its line; no OUT.s is\n"
             "left), 2 bad arguments. The build runs it on data/tunes/*.tune;\n"
             "data/tunes/README.md describes the notation.",
};

// Square, saw, triangle and shape all become wave_segments. A pulse has segments as well, but
// keeps its own kind because its sweep is written out separately. A drum has no segments and is
// described by its falling pitch, tone and noise.
enum wave_kind { wave_segments, wave_pulse, wave_drum };

// A straight run of samples: the first is at level and each further one adds step. The 256ths let
// a slow slope move by less than one sample value at a time.
struct segment {
    int samples, level, step; // level and step in 1/256
};

struct tune_wave {
    std::string name;
    wave_kind kind = wave_segments;
    // In samples, which are bytes. It is even because the length is written in 16-bit words, and
    // at most 65534.
    int length = 0;
    std::vector<segment> segments;
    int amp = 0, sweep_low = 0, sweep_high = 0, sweep_speed = 0; // pulse
    int note = -1;                                               // drum: its playing pitch
    double pitch_from = 0, pitch_to = 0, pitch_time = 0;         // drum, Hz and ms
    double tone = 0, tone_time = 0, noise = 0, noise_time = 0;   // drum, levels 0-127 and ms
    bool hiss = false;
    int offset = 0; // in the workspace's wave area
};

struct tune_instrument {
    std::string name;
    int wave = -1;
    // One volume from 0 to 64 for each frame. It is filled for a fade too, so the full routine can
    // play a fading instrument, while the small one works from fade_peak and fade_frames instead.
    std::vector<int> envelope;
    // 64 is the default and the highest accepted; check_song takes any lower value as a reason to
    // use the full routine.
    int release = 64;
    int vibrato_delay = 0, vibrato_depth = 0, vibrato_speed = 0;
    int slide = 0;
    int chord_root = 48;                // chord symbols are rooted from here up (C-4)
    int fade_peak = 0, fade_frames = 0; // a note fading linearly to silence, when given
};

// A note and a release each begin an event; a hold lengthens the event before it, or makes a
// silent-coded one of its own at a pattern's start.
enum cell_kind { cell_hold, cell_release, cell_note };

struct tune_cell {
    cell_kind kind = cell_hold;
    int instrument = -1; // a named hit (drums): that instrument; -1 the pattern's
    int semitone = 0;    // C-0 = 0, as written (before the wave's octave)
    // Index into the song's chords, where 0 is the note alone.
    int chord = 0;
    bool slide = false;
};

struct tune_pattern {
    std::string name;
    int instrument = -1;
    int line = 0;
    std::vector<tune_cell> rows;
};

// Both special entries are negative, so "pattern >= 0" is the test for an entry that starts a real
// pattern. Keep any further marker below zero.
constexpr int entry_rest = -1;     // a rest as long as the line
constexpr int entry_continue = -2; // the pattern above plays on

struct tune_entry {
    int pattern = entry_rest;
    int transpose = 0;
};

struct tune_song {
    std::string path;
    // Replay frames a row: write_tables multiplies rows by it.
    int speed = 6;
    int bar = 16;
    std::vector<tune_wave> waves;
    std::vector<tune_instrument> instruments;
    std::vector<tune_pattern> patterns;
    std::vector<std::vector<int>> chords; // offsets in semitones; 0 is the note alone
    std::vector<std::array<tune_entry, channels>> order;
    // Runs parallel to order: the source line each entry came from, for messages. A line repeated
    // with xN appears N times in both.
    std::vector<int> order_lines;
    // Index into order of the line to play after the last one; 0, the whole song again, unless a
    // "loop" line sets it.
    int loop = 0;
};

// Set by fail and never cleared, so one error anywhere makes read_song or check_song return false.
// write_source reports its own problems without it.
bool failed = false;

// printf's format: the callers' arguments are checked against it, and clang
// takes the format it passes on to vfprintf.
__attribute__((format(printf, 3, 4))) void fail(const tune_song& song, int line, const char* format,
                                                ...) {
    va_list args;
    va_start(args, format);
    fprintf(stderr, "%s:%d: ", song.path.c_str(), line);
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
    va_end(args);
    // The run is not ended here. Callers carry on after an error, so they must either return or
    // leave something the next lines can work with.
    failed = true;
}

// Splits at spaces, tabs and carriage returns. Runs of them count as one gap and no empty word
// comes out, so a blank line gives an empty list, which read_song skips.
std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// Takes a whole decimal number with an optional sign and nothing after it. The limit of 100000
// either way also catches what strtol clamps on overflow, and keeps the later sums well inside an
// int. *out is untouched on failure.
bool parse_int(const std::string& text, int* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    long v = strtol(text.c_str(), &end, 10);
    if (*end != '\0' || v < -100000 || v > 100000) return false;
    *out = static_cast<int>(v);
    return true;
}

bool parse_number(const std::string& text, double* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    double v = strtod(text.c_str(), &end);
    // strtod also reads words such as "inf" and "nan"; isfinite turns them away, as a NaN would
    // pass the callers' range tests, where both comparisons come out false.
    if (*end != '\0' || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// "A-4", "C#5": semitones from C-0.
bool parse_note(const std::string& text, int* out) {
    // Semitones above C for each letter, with A first as text[0] - 'A' indexes it. "A-4" gives 9 +
    // 0 + 48 = 57 and "C#5" gives 0 + 1 + 60 = 61.
    static const int letters[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    // The fixed three characters keep notes and names apart: a name cannot hold '-' or '#', so no
    // instrument can be mistaken for a note.
    if (text.size() != 3 || text[0] < 'A' || text[0] > 'G') return false;
    if (text[1] != '-' && text[1] != '#') return false;
    if (text[2] < '0' || text[2] > '9') return false;
    *out = letters[text[0] - 'A'] + (text[1] == '#' ? 1 : 0) + 12 * (text[2] - '0');
    return true;
}

// "Am", "F", "G7", "Bbsus4": the chord's root pitch class and its offsets.
bool parse_chord(const std::string& text, int* root, std::vector<int>* offsets) {
    static const int letters[] = {9, 11, 0, 2, 4, 5, 7};
    static const struct {
        const char* name;
        // At most three offsets each, none negative, beginning with the root at 0. check_song
        // relies on this when it takes the written note as the lowest pitch, and write_full has
        // room for four.
        std::vector<int> offsets;
    } qualities[] = {
        {"", {0, 4, 7}},      {"m", {0, 3, 7}},    {"7", {0, 4, 10}},   {"m7", {0, 3, 10}},
        {"maj7", {0, 4, 11}}, {"sus4", {0, 5, 7}}, {"sus2", {0, 2, 7}}, {"dim", {0, 3, 6}},
        {"aug", {0, 4, 8}},   {"5", {0, 7}},       {"o", {0, 12}},
    };
    if (text.empty() || text[0] < 'A' || text[0] > 'G') return false;
    int pitch = letters[text[0] - 'A'];
    size_t i = 1;
    if (i < text.size() && (text[i] == '#' || text[i] == 'b')) {
        pitch += text[i] == '#' ? 1 : -1;
        ++i;
    }
    // What is left after the root must match a quality exactly; an empty rest is the major chord.
    // "Bbsus4" has the pitch 11 - 1 = 10 and the quality "sus4". Adding 12 before the remainder
    // brings a flattened C, at -1, round to 11.
    std::string quality = text.substr(i);
    for (const auto& q : qualities) {
        if (quality == q.name) {
            *root = (pitch + 12) % 12;
            *offsets = q.offsets;
            return true;
        }
    }
    return false;
}

// "key=value" options of a definition line.
std::map<std::string, std::string> options(const tune_song& song, int line,
                                           const std::vector<std::string>& words, size_t from,
                                           const std::vector<std::string>& allowed) {
    std::map<std::string, std::string> out;
    for (size_t i = from; i < words.size(); ++i) {
        size_t eq = words[i].find('=');
        std::string key = eq == std::string::npos ? words[i] : words[i].substr(0, eq);
        // A word without "=" gets an empty value. That suits a bare switch such as hiss, while an
        // option that wants a number then fails to parse and is reported.
        std::string value = eq == std::string::npos ? "" : words[i].substr(eq + 1);
        bool known = false;
        for (const std::string& a : allowed) known = known || a == key;
        if (!known) fail(song, line, "unknown option \"%s\"", key.c_str());
        // A key given twice keeps its last value. An unknown one is stored as well, which does no
        // harm since nobody looks it up and the error is already noted.
        out[key] = value;
    }
    return out;
}

int option_int(const tune_song& song, int line, const std::map<std::string, std::string>& o,
               const char* key, int fallback, int low, int high) {
    auto it = o.find(key);
    // An absent option gives the fallback without a range check, so callers can pass a default of
    // their own choosing. A bad value is reported and gives the fallback too, so the caller always
    // goes on with a usable number.
    if (it == o.end()) return fallback;
    int v;
    if (!parse_int(it->second, &v) || v < low || v > high) {
        fail(song, line, "%s wants a whole number from %d to %d", key, low, high);
        return fallback;
    }
    return v;
}

double option_number(const tune_song& song, int line, const std::map<std::string, std::string>& o,
                     const char* key, double fallback, double low, double high) {
    auto it = o.find(key);
    if (it == o.end()) return fallback;
    double v;
    if (!parse_number(it->second, &v) || v < low || v > high) {
        fail(song, line, "%s wants a number from %g to %g", key, low, high);
        return fallback;
    }
    return v;
}

// "A..B": two numbers.
bool parse_range(const std::string& text, double* a, double* b) {
    // The first ".." splits the text, so "1.5..3" reads as 1.5 and 3. *a may already be written
    // when the second number turns out to be bad.
    size_t dots = text.find("..");
    return dots != std::string::npos && parse_number(text.substr(0, dots), a) &&
           parse_number(text.substr(dots + 2), b);
}

// Volumes a frame: "48,44,40..20:10" (a ramp from 40 to 20 over 10 frames).
bool parse_envelope(const std::string& text, std::vector<int>* out) {
    size_t i = 0;
    while (i <= text.size()) {
        // Each round takes one item up to the next comma or the end of the text. An empty item, as
        // after a trailing comma, does not parse and fails the whole envelope.
        size_t comma = text.find(',', i);
        if (comma == std::string::npos) comma = text.size();
        std::string item = text.substr(i, comma - i);
        i = comma + 1;
        size_t colon = item.find(':');
        if (colon != std::string::npos) {
            double a, b;
            int frames;
            if (!parse_range(item.substr(0, colon), &a, &b) ||
                !parse_int(item.substr(colon + 1), &frames) || frames < 2 || frames > 1000)
                return false;
            // Both ends are included, hence the division by frames - 1 and the demand for at least
            // two frames. 40..20:10 falls by 20/9 a frame and rounds to 40, 38, 36, 33, 31, 29,
            // 27, 24, 22, 20.
            for (int f = 0; f < frames; ++f)
                out->push_back(static_cast<int>(std::lround(a + (b - a) * f / (frames - 1))));
        } else {
            int v;
            if (!parse_int(item, &v)) return false;
            out->push_back(v);
        }
        if (comma == text.size()) break;
    }
    // Checked after the ramps are spread out, so one test covers plain volumes and ramp ends
    // alike. 64 is Paula's full volume, and the limit keeps 0xff free as the end mark write_full
    // adds.
    for (int v : *out)
        if (v < 0 || v > 64) return false;
    return !out->empty();
}

// Names become labels of the assembler source.
bool good_name(const std::string& name) {
    if (name.empty() || !(isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
        return false;
    // The casts matter: isalpha and isalnum are undefined for a negative char, which a byte above
    // 127 can be.
    for (char c : name)
        if (!isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// Gives the index or -1. These lookups see just what has been defined so far, so a wave must stand
// above its instruments, and patterns above the order lines that name them.
int find_wave(const tune_song& song, const std::string& name) {
    for (size_t i = 0; i < song.waves.size(); ++i)
        if (song.waves[i].name == name) return static_cast<int>(i);
    return -1;
}
int find_instrument(const tune_song& song, const std::string& name) {
    for (size_t i = 0; i < song.instruments.size(); ++i)
        if (song.instruments[i].name == name) return static_cast<int>(i);
    return -1;
}
int find_pattern(const tune_song& song, const std::string& name) {
    for (size_t i = 0; i < song.patterns.size(); ++i)
        if (song.patterns[i].name == name) return static_cast<int>(i);
    return -1;
}

// The table index of the wave's octave: a wave of 64 samples plays an
// octave lower than the table's reference at the same period.
int octave_shift(const tune_wave& wave) {
    if (wave.kind == wave_drum) return 0;
    int shift = 0;
    // 64 samples take one halving, so +12, and 16 take one doubling, so -12. A note on a 64-sample
    // wave is thus looked up an octave higher in the table, at half the period. A drum is a
    // recording, not a cycle, and stays at its note.
    for (int l = wave.length; l > reference_length; l /= 2) shift += 12;
    for (int l = wave.length; l < reference_length; l *= 2) shift -= 12;
    return shift;
}

bool power_of_two_length(int length) {
    // A power of two has a single bit set, so length & (length - 1) is 0. Any other length would
    // be a fraction of an octave off the 32-sample reference, which octave_shift cannot express.
    return length >= 4 && length <= 1024 && (length & (length - 1)) == 0;
}

void define_wave(tune_song* song, int line, const std::vector<std::string>& w) {
    tune_wave wave;
    // Without a valid length nothing below makes sense, so this error returns without adding the
    // wave. Later errors still add it, so that instruments naming it do not raise a second
    // complaint.
    if (w.size() < 4 || !parse_int(w[3], &wave.length) || wave.length < 2 || wave.length > 65534 ||
        wave.length % 2 != 0) {
        fail(*song, line, "wave NAME KIND LENGTH (an even number of samples) ...");
        return;
    }
    wave.name = w[1];
    if (!good_name(wave.name)) fail(*song, line, "a name is letters, digits and _");
    if (find_wave(*song, wave.name) >= 0) fail(*song, line, "wave %s again", wave.name.c_str());
    const std::string& kind = w[2];
    if (kind == "square" || kind == "saw" || kind == "triangle" || kind == "pulse") {
        if (!power_of_two_length(wave.length))
            fail(*song, line, "a cycle of %d samples plays no note of the table", wave.length);
        auto o = options(*song, line, w, 4, {"amp", "duty", "sweep", "speed"});
        wave.amp = option_int(*song, line, o, "amp", 100, 1, 127);
        // Amplitude in 256ths. At the highest, 127, it is 32512 and still fits a signed word.
        const int l = wave.length, a = wave.amp * 256;
        if (kind == "square" || kind == "pulse") {
            int duty = option_int(*song, line, o, "duty", l / 2, 1, l - 1);
            // High for duty samples, then low for the rest. duty runs from 1 to l - 1, so neither
            // part is empty. For a pulse this is the starting shape.
            wave.segments = {{duty, a, 0}, {l - duty, -a, 0}};
        } else if (kind == "saw") {
            // Falls from the top through a whole cycle. With amp 100 and 32 samples, a is 25600
            // and the step -1600, so the last sample is at -24000 and the next cycle jumps back
            // up.
            wave.segments = {{l, a, -2 * a / l}};
        } else {
            // Each half stops one step short of its far end, which the next half supplies as its
            // first sample. With amp 100 and 32 samples the rise goes from -25600 by 3200 to
            // 22400, then the fall starts at 25600. As a cycle has at least 4 samples, the step
            // never exceeds a.
            wave.segments = {{l / 2, -a, 4 * a / l}, {l / 2, a, -4 * a / l}};
        }
        if (kind == "pulse") {
            wave.kind = wave_pulse;
            double low, high;
            auto it = o.find("sweep");
            // LOW is at least 1 and HIGH is below the cycle's length, so the high part can never
            // vanish or fill the whole cycle at either end of the sweep.
            if (it == o.end() || !parse_range(it->second, &low, &high) || low < 1 || high >= l ||
                low >= high) {
                fail(*song, line, "a pulse wants sweep=LOW..HIGH, samples high, inside its cycle");
            } else {
                wave.sweep_low = static_cast<int>(low);
                wave.sweep_high = static_cast<int>(high);
            }
            wave.sweep_speed = option_int(*song, line, o, "speed", 2, 1, 127);
        }
    } else if (kind == "shape") {
        // Straight segments SAMPLES:FROM..TO, one after another around the cycle.
        if (!power_of_two_length(wave.length))
            fail(*song, line, "a cycle of %d samples plays no note of the table", wave.length);
        int samples = 0;
        for (size_t i = 4; i < w.size(); ++i) {
            size_t colon = w[i].find(':');
            // n starts at 0 so that a segment that does not parse also fails the n < 1 test.
            int n = 0;
            double from, to;
            if (colon == std::string::npos || !parse_int(w[i].substr(0, colon), &n) || n < 1 ||
                !parse_range(w[i].substr(colon + 1), &from, &to) || from < -127 || from > 127 ||
                to < -127 || to > 127) {
                fail(*song, line, "a shape's segments are SAMPLES:FROM..TO, levels -127 to 127");
                break;
            }
            const int level = static_cast<int>(std::lround(from * 256));
            // Dividing by n - 1 lets the last sample land on TO: 17:0..64 rises by 64 * 256 / 16 =
            // 1024 a sample and reaches 16384 on the seventeenth. A single sample has no slope and
            // would divide by zero.
            const int step = n > 1 ? static_cast<int>(std::lround((to - from) * 256 / (n - 1))) : 0;
            wave.segments.push_back({n, level, step});
            samples += n;
        }
        if (samples != wave.length)
            fail(*song, line, "the segments make %d samples, not %d", samples, wave.length);
    } else if (kind == "drum") {
        wave.kind = wave_drum;
        auto o = options(
            *song, line, w, 4,
            {"note", "pitch", "pitchtime", "tone", "tonetime", "noise", "noisetime", "hiss"});
        auto note = o.find("note");
        if (note == o.end() || !parse_note(note->second, &wave.note))
            fail(*song, line, "a drum wants note=NOTE, the pitch it is played at");
        auto pitch = o.find("pitch");
        if (pitch != o.end() && !parse_range(pitch->second, &wave.pitch_from, &wave.pitch_to))
            fail(*song, line, "pitch=FROM..TO in Hz");
        // Equal ends are accepted, which gives a steady pitch; that is also what the defaults of 0
        // and 0 amount to when pitch is left out.
        if (wave.pitch_to > wave.pitch_from) fail(*song, line, "a drum's pitch falls");
        // The times cannot be 0, as fall divides by the number of samples they make.
        wave.pitch_time = option_number(*song, line, o, "pitchtime", 1000, 0.1, 100000);
        wave.tone = option_number(*song, line, o, "tone", 0, 0, 127);
        wave.tone_time = option_number(*song, line, o, "tonetime", 1000, 0.1, 100000);
        wave.noise = option_number(*song, line, o, "noise", 0, 0, 127);
        wave.noise_time = option_number(*song, line, o, "noisetime", 1000, 0.1, 100000);
        // A bare word: its presence counts, whatever value follows.
        wave.hiss = o.count("hiss") != 0;
    } else {
        fail(*song, line, "a wave is square, saw, triangle, pulse, shape or drum");
    }
    song->waves.push_back(wave);
}

void define_instrument(tune_song* song, int line, const std::vector<std::string>& w) {
    tune_instrument in;
    if (w.size() < 3) {
        fail(*song, line, "instrument NAME WAVE ...");
        return;
    }
    in.name = w[1];
    if (!good_name(in.name)) fail(*song, line, "a name is letters, digits and _");
    if (find_instrument(*song, in.name) >= 0)
        fail(*song, line, "instrument %s again", in.name.c_str());
    in.wave = find_wave(*song, w[2]);
    if (in.wave < 0) fail(*song, line, "no wave %s", w[2].c_str());
    // fade is a shorthand for a straight fall to silence, and the one kind of volume curve the
    // small routine can play. An env, even a flat one, brings in the full routine.
    auto o = options(*song, line, w, 3, {"env", "fade", "release", "vibrato", "slide", "chords"});
    auto env = o.find("env");
    auto fade = o.find("fade");
    if (env != o.end() && fade != o.end()) fail(*song, line, "env or fade, not both");
    if (fade != o.end()) {
        size_t colon = fade->second.find(':');
        if (colon == std::string::npos ||
            !parse_int(fade->second.substr(0, colon), &in.fade_peak) ||
            !parse_int(fade->second.substr(colon + 1), &in.fade_frames) || in.fade_peak < 1 ||
            in.fade_peak > 64 || in.fade_frames < 1 || in.fade_frames > 1000)
            fail(*song, line, "fade=VOLUME:FRAMES, from a volume to silence");
        for (int f = 0; f <= in.fade_frames; ++f)
            in.envelope.push_back(in.fade_peak - in.fade_peak * f / in.fade_frames);
    } else if (env == o.end()) {
        in.envelope = {64};
    } else if (!parse_envelope(env->second, &in.envelope)) {
        fail(*song, line, "env=VOLUME,... with volumes 0 to 64 and ramps FROM..TO:FRAMES");
    }
    in.release = option_int(*song, line, o, "release", 64, 1, 64);
    in.slide = option_int(*song, line, o, "slide", 0, 0, 127);
    auto vib = o.find("vibrato");
    if (vib != o.end()) {
        int n[3];
        std::string v = vib->second;
        // a and b are the two commas. When the first is missing b takes its npos, so the single
        // test on b catches both cases before any substr is taken.
        size_t a = v.find(','), b = a == std::string::npos ? a : v.find(',', a + 1);
        if (b == std::string::npos || !parse_int(v.substr(0, a), &n[0]) ||
            !parse_int(v.substr(a + 1, b - a - 1), &n[1]) || !parse_int(v.substr(b + 1), &n[2]) ||
            n[0] < 0 || n[0] > 255 || n[1] < 1 || n[1] > 32 || n[2] < 1 || n[2] > 255) {
            fail(*song, line, "vibrato=DELAY,DEPTH,SPEED: frames, table steps, 256ths a frame");
        } else {
            in.vibrato_delay = n[0];
            in.vibrato_depth = n[1];
            in.vibrato_speed = n[2];
        }
    }
    auto chords = o.find("chords");
    if (chords != o.end() && !parse_note(chords->second, &in.chord_root))
        fail(*song, line, "chords=NOTE: the lowest root of chord symbols");
    song->instruments.push_back(in);
    if (song->instruments.size() > most_instruments) fail(*song, line, "too many instruments");
}

// Equal chords share one index, so the limit of fourteen counts distinct sets of offsets, not
// chord symbols: Am and Dm both use {0, 3, 7}. read_song puts {0} in first, which makes index 0
// the plain note.
int chord_index(tune_song* song, const std::vector<int>& offsets) {
    for (size_t i = 0; i < song->chords.size(); ++i)
        if (song->chords[i] == offsets) return static_cast<int>(i);
    song->chords.push_back(offsets);
    return static_cast<int>(song->chords.size()) - 1;
}

void pattern_bar(tune_song* song, int line, const std::vector<std::string>& w) {
    // The reference stays good through the loop because nothing here adds a pattern; chord_index
    // grows a different vector.
    tune_pattern& p = song->patterns.back();
    int cells = 0;
    for (const std::string& token : w) {
        if (token == "|") continue;
        // Counted before the token is understood, so a bad cell gives its own message and not a
        // second one about the length of the bar.
        ++cells;
        tune_cell c;
        std::string t = token;
        if (t.size() > 1 && t.back() == '~') {
            c.slide = true;
            t.pop_back();
        }
        int chord_root;
        std::vector<int> offsets;
        // The tests run from the strictest form to the loosest: dots, dashes, notes, instrument
        // names, then chords. An instrument may be called Am or G7, and then its name wins over
        // the chord.
        if (t.find_first_not_of('.') == std::string::npos) {
            c.kind = cell_hold;
        } else if (t.find_first_not_of('-') == std::string::npos) {
            c.kind = cell_release;
        } else if (parse_note(t, &c.semitone)) {
            c.kind = cell_note;
        } else if (find_instrument(*song, t) >= 0) {
            // A drum's name stands for a whole hit: the cell carries the instrument and the pitch
            // from its wave, so one pattern can mix drums with the notes of its own instrument.
            c.kind = cell_note;
            c.instrument = find_instrument(*song, t);
            const tune_wave& wave = song->waves[song->instruments[c.instrument].wave];
            if (wave.kind != wave_drum)
                fail(*song, line, "%s is not a drum: write its notes", t.c_str());
            c.semitone = wave.note;
        } else if (parse_chord(t, &chord_root, &offsets)) {
            c.kind = cell_note;
            if (p.instrument < 0) {
                fail(*song, line, "a chord needs the pattern's instrument");
                continue;
            }
            int low = song->instruments[p.instrument].chord_root;
            // Puts the root at the first matching pitch from low upwards, so it stays within an
            // octave above low. With low at C-4 (48), A gives 48 + 9 = 57; with low at A-4 (57), F
            // gives 57 + 8 = 65. The added 12 undoes C++'s negative remainder.
            c.semitone = low + ((chord_root - low) % 12 + 12) % 12;
            c.chord = chord_index(song, offsets);
        } else {
            fail(*song, line, "\"%s\" is no note, chord, drum, hold (...) or release (---)",
                 token.c_str());
            continue;
        }
        if (c.slide && (c.kind != cell_note || c.instrument >= 0))
            fail(*song, line, "only a note can glide (~)");
        if (c.kind == cell_note && c.instrument < 0 && p.instrument < 0)
            fail(*song, line, "pattern %s has no instrument for its notes", p.name.c_str());
        p.rows.push_back(c);
    }
    if (cells != song->bar) fail(*song, line, "a bar has %d rows, this line %d", song->bar, cells);
}

// A pattern played on another instrument: a copy of its own, made once. Its
// notes sound as written, whatever the waves' lengths.
int played_on(tune_song* song, int line, int pattern, const std::string& instrument) {
    const int in = find_instrument(*song, instrument);
    if (in < 0) {
        fail(*song, line, "no instrument %s", instrument.c_str());
        return pattern;
    }
    // Taken by value, since push_back below may move the vector's contents. Cells that name a drum
    // keep their own instrument, and chords keep the pitches worked out from the first
    // instrument's chord root.
    tune_pattern copy = song->patterns[pattern];
    copy.name += "_on_" + instrument;
    copy.instrument = in;
    // The composed name is the key: bass@lead used twice finds bass_on_lead the second time. The
    // copy is an ordinary pattern with a label of its own, and counts towards the limit on
    // patterns.
    const int existing = find_pattern(*song, copy.name);
    if (existing >= 0) return existing;
    song->patterns.push_back(copy);
    return static_cast<int>(song->patterns.size()) - 1;
}

void order_line(tune_song* song, int line, const std::vector<std::string>& w) {
    if (w.size() == 1 && w[0] == "loop") {
        // Marks the line that comes next, which may not exist yet. check_song finds out whether
        // one followed.
        song->loop = static_cast<int>(song->order.size());
        return;
    }
    int repeat = 1;
    size_t n = w.size();
    // A fifth word counts as a repeat when it starts with x and has more behind it; any other
    // fifth word falls through to the message about the number of patterns.
    if (n == channels + 1 && w[n - 1].size() > 1 && w[n - 1][0] == 'x') {
        if (!parse_int(w[n - 1].substr(1), &repeat) || repeat < 1 || repeat > 64)
            fail(*song, line, "xN repeats a line 1 to 64 times");
        --n;
    }
    if (n != channels) {
        fail(*song, line, "an order line names %d patterns (or -), one for each channel", channels);
        return;
    }
    // Entries start out as rests without transposition, so "-" has nothing to set.
    std::array<tune_entry, channels> entry{};
    for (int c = 0; c < channels; ++c) {
        const std::string& t = w[c];
        if (t == "-") continue;
        if (t == "\"") {
            entry[c].pattern = entry_continue;
            continue;
        }
        // NAME[+N|-N][@INSTRUMENT]
        size_t at = t.find('@');
        // With bass+12@lead, played is "bass+12", name is "bass", the transposition 12 and the
        // instrument "lead". Without an @ or a sign the position is npos and substr takes
        // everything. Names hold no + or -, so the first sign found is the transposition's.
        std::string played = t.substr(0, at);
        size_t sign = played.find_first_of("+-", 1);
        std::string name = played.substr(0, sign);
        if (sign != std::string::npos && (!parse_int(played.substr(sign), &entry[c].transpose) ||
                                          entry[c].transpose < -48 || entry[c].transpose > 48))
            fail(*song, line, "a transposition is +N or -N semitones, at most 48");
        entry[c].pattern = find_pattern(*song, name);
        if (entry[c].pattern < 0) {
            fail(*song, line, "no pattern %s", name.c_str());
        } else if (at != std::string::npos) {
            entry[c].pattern = played_on(song, line, entry[c].pattern, t.substr(at + 1));
        }
    }
    for (int r = 0; r < repeat; ++r) {
        song->order.push_back(entry);
        song->order_lines.push_back(line);
    }
}

bool read_song(const char* path, tune_song* song) {
    song->path = path;
    FILE* f = fopen(path, "rb");
    if (f == nullptr) {
        cli_failure(tool, "cannot open %s: %s", path, strerror(errno));
        return false;
    }
    // Must come before any pattern is read: cells default to chord 0, and check_song takes a
    // second chord as a sign that real chords are used.
    song->chords.push_back({0});
    // Says what a line that starts with no keyword means. Keywords are tested first in any block,
    // so a row or order line cannot begin with a pattern or instrument named, say, wave or song.
    enum { top, in_pattern, in_song } block = top;
    char buffer[4096];
    int line = 0;
    while (fgets(buffer, sizeof buffer, f) != nullptr) {
        ++line;
        std::string text = buffer;
        // A comment starts with a word that begins with #: G#5 is a note.
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == '#' && (i == 0 || text[i - 1] == ' ' || text[i - 1] == '\t')) {
                text.resize(i);
                break;
            }
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        std::vector<std::string> w = split(text);
        if (w.empty()) continue;
        const std::string& k = w[0];
        if (k == "speed" || k == "bar") {
            int v;
            if (w.size() != 2 || !parse_int(w[1], &v) || v < 1 || v > (k == "bar" ? 64 : 255))
                fail(*song, line, "%s N", k.c_str());
            else
                (k == "speed" ? song->speed : song->bar) = v;
            block = top;
        } else if (k == "wave") {
            define_wave(song, line, w);
            block = top;
        } else if (k == "instrument") {
            define_instrument(song, line, w);
            block = top;
        } else if (k == "pattern") {
            tune_pattern p;
            p.line = line;
            if (w.size() < 2 || w.size() > 3) fail(*song, line, "pattern NAME [INSTRUMENT]");
            if (w.size() >= 2) p.name = w[1];
            if (!good_name(p.name)) fail(*song, line, "a name is letters, digits and _");
            if (find_pattern(*song, p.name) >= 0)
                fail(*song, line, "pattern %s again", p.name.c_str());
            if (w.size() == 3) {
                p.instrument = find_instrument(*song, w[2]);
                if (p.instrument < 0) fail(*song, line, "no instrument %s", w[2].c_str());
            }
            // Added even after an error, because pattern_bar writes into the last pattern and
            // needs one to be there.
            song->patterns.push_back(p);
            block = in_pattern;
        } else if (k == "song") {
            block = in_song;
        } else if (block == in_pattern) {
            pattern_bar(song, line, w);
        } else if (block == in_song) {
            order_line(song, line, w);
        } else {
            fail(*song, line, "\"%s\" starts nothing known", k.c_str());
        }
    }
    // A folder, or a read that failed: not a song without an order.
    const bool read = ferror(f) == 0;
    // Copied before fclose, which may change errno itself.
    const int error = errno;
    fclose(f);
    if (!read) {
        cli_failure(tool, "cannot read %s: %s", path, strerror(error));
        return false;
    }
    if (song->order.empty()) fail(*song, line, "no song: its order lines are missing");
    if (song->chords.size() > most_chords) fail(*song, line, "more than %d chords", most_chords);
    if (song->patterns.size() > most_patterns) fail(*song, line, "too many patterns");
    return !failed;
}

// ---- Compiling -------------------------------------------------------------

// A song that needs no more than notes on one wave a voice, each voice
// looping one pattern, plays on the small routine; any other on the full one.
struct compiled {
    // Decides the data format as well as the routine: without it write_pattern adds instrument and
    // chord bytes.
    bool small = false;
    int res = 8;           // table steps a semitone
    int base = 0;          // table semitone of table step 0
    int top = 0;           // highest table step reachable
    int voices = channels; // the small routine's voices
    int pwm_wave = -1;
    std::vector<int> line_rows;          // how long each order line lasts
    // Runs parallel to the song's patterns, so a pattern's index finds its origin.
    std::vector<int> note_origin;        // the table semitone of each pattern's note 1
    std::vector<int> channel_instrument; // each voice's only instrument, or -1
    std::vector<int> durations;          // rows of the event codes 0 to 6
};

// A note, hold or release sits in the low five bits of an event byte, with the index of its length
// in the upper three. Lengths 0 to 6 keep those bytes at 0xdf or below, clear of the commands from
// 0xe0 up.
constexpr int code_release = 0, code_hold = 31, highest_note = 30;

int instrument_of(const tune_pattern& p, const tune_cell& c) {
    // A cell's own instrument, a drum hit, goes before the pattern's.
    return c.instrument >= 0 ? c.instrument : p.instrument;
}

// The cell's pitch in table semitones, before the order's transposition.
int table_semitone(const tune_song& song, const tune_pattern& p, const tune_cell& c) {
    const tune_instrument& in = song.instruments[instrument_of(p, c)];
    return c.semitone + octave_shift(song.waves[in.wave]);
}

int pattern_rows(const tune_song& song, int pattern) {
    return static_cast<int>(song.patterns[pattern].rows.size());
}

// How many rows each event of the pattern lasts: until the next cell that is
// not a hold, or the pattern's end. The first cell may itself be a hold.
std::vector<int> event_rows(const tune_pattern& p) {
    std::vector<int> out;
    const int rows = static_cast<int>(p.rows.size());
    for (int r = 0; r < rows;) {
        // The event's first cell is skipped without looking at its kind, so a hold at the
        // pattern's start becomes an event too and each round moves on by at least one row.
        int next = r + 1;
        while (next < rows && p.rows[next].kind == cell_hold) ++next;
        out.push_back(next - r);
        r = next;
    }
    return out;
}

// A length as event codes, the longest that fits first; empty when the
// table cannot make it.
std::vector<int> duration_codes(const std::vector<int>& table, int rows) {
    std::vector<int> out;
    while (rows > 0) {
        // With the lengths 1, 2, 4 and 8, six rows become 4 + 2, returned as the indices 2 and 1.
        // Taking the longest first can fail where another mix would do: with 3 and 4, six takes 4
        // and is stuck at 2, though 3 + 3 fits.
        int best = -1;
        for (int i = 0; i < static_cast<int>(table.size()); ++i)
            if (table[i] <= rows && (best < 0 || table[i] > table[best])) best = i;
        if (best < 0) return {};
        out.push_back(best);
        rows -= table[best];
    }
    return out;
}

// Seven event lengths cover the song: the commonest ones (no longer than a
// code can count in frames), with a single row among them whenever some
// length cannot be made up of the others.
std::vector<int> choose_durations(const std::map<int, int>& counts, int longest) {
    std::map<int, int> capped;
    // Longer events count towards the longest allowed length, since that is the piece they will be
    // split into first. At speed 6 the longest is 42 rows, so an event of 64 counts as one of 42.
    for (auto [rows, n] : counts) capped[std::min(rows, longest)] += n;
    std::vector<std::pair<int, int>> by_count;
    // The count is negated so that an ascending sort puts the commonest first; equal counts go by
    // the shorter length.
    for (auto [rows, n] : capped) by_count.push_back({-n, rows});
    std::sort(by_count.begin(), by_count.end());
    std::vector<int> out;
    for (auto [n, rows] : by_count)
        if (out.size() < 7) out.push_back(rows);
    bool whole = true;
    // Tested on the real lengths, not the capped ones, as those are what write_event must split.
    // An empty result can only mean failure here, because no event has zero rows.
    for (auto [rows, n] : counts) whole = whole && !duration_codes(out, rows).empty();
    if (!whole && std::find(out.begin(), out.end(), 1) == out.end()) {
        // The least common of the seven makes room. With a 1 in the table duration_codes always
        // succeeds, as any remainder can be made of single rows.
        if (out.size() == 7) out.pop_back();
        out.push_back(1);
    }
    // Sorted once the choice is final. The position in this list is the length code in each event
    // byte, and write_tables writes the lengths in the same order.
    std::sort(out.begin(), out.end());
    return out;
}

// The timeline of the order (a line lasts until the first of its channels'
// patterns ends; a pattern starts only where the one before it in its channel
// has ended), which routine the song needs, and the period table's range.
bool check_song(const tune_song& song, compiled* out) {
    std::map<int, int> duration_counts;
    for (const tune_pattern& p : song.patterns) {
        if (p.rows.empty()) fail(song, p.line, "pattern %s has no bars", p.name.c_str());
        // Each pattern is counted once, however often the order plays it, because its events are
        // also stored once.
        for (int rows : event_rows(p)) ++duration_counts[rows];
    }
    int low = 1 << 20, high = -(1 << 20);
    // Rows each channel's running pattern still has to play when the next order line begins.
    int left[channels] = {};
    bool rests = false, transposed = false;
    for (size_t i = 0; i < song.order.size(); ++i) {
        const int line = song.order_lines[i];
        int rows = 1 << 20;
        for (int ch = 0; ch < channels; ++ch) {
            const tune_entry& e = song.order[i][ch];
            // Example: a pattern of 64 rows beside one of 16 makes a line of 16 rows and leaves
            // 48. The first channel must then write " on the following lines until its count is 0,
            // and only then may name a pattern or rest.
            if (e.pattern == entry_continue) {
                if (left[ch] == 0) fail(song, line, "\" in channel %d: nothing plays on", ch + 1);
            } else if (left[ch] > 0) {
                fail(song, line, "channel %d: the pattern above still plays (write \")", ch + 1);
            } else if (e.pattern >= 0) {
                left[ch] = pattern_rows(song, e.pattern);
            }
            if (left[ch] > 0) rows = std::min(rows, left[ch]);
        }
        if (rows == 1 << 20) {
            fail(song, line, "a line with nothing but rests");
            rows = 0;
        }
        // Looping back restarts the channels at this line, so each must begin something there: a
        // pattern or a rest. write_full counts on it too when it looks for the entry to loop to.
        if (static_cast<int>(i) == song.loop)
            for (int ch = 0; ch < channels; ++ch)
                if (song.order[i][ch].pattern == entry_continue)
                    fail(song, line, "the song cannot loop back into a playing pattern");
        out->line_rows.push_back(rows);
        for (int ch = 0; ch < channels; ++ch) {
            const tune_entry& e = song.order[i][ch];
            // rows is the smallest of the counts still running, so none goes below 0 and at least
            // one reaches it.
            if (left[ch] > 0) left[ch] -= rows;
            if (e.pattern == entry_rest) {
                rests = true;
                // A rest is written as an event as long as its line, so its length competes for a
                // place in the table with those of the patterns.
                ++duration_counts[rows];
            }
            if (e.pattern < 0) continue;
            if (e.transpose != 0) transposed = true;
            const tune_pattern& p = song.patterns[e.pattern];
            for (const tune_cell& c : p.rows) {
                if (c.kind != cell_note) continue;
                int s = table_semitone(song, p, c) + e.transpose;
                // The chord's highest offset. No offset is negative, so the note itself serves for
                // the low end.
                int reach = 0;
                for (int o : song.chords[c.chord]) reach = std::max(reach, o);
                low = std::min(low, s);
                high = std::max(high, s + reach);
            }
        }
    }
    for (int ch = 0; ch < channels; ++ch)
        if (left[ch] > 0)
            fail(song, song.order_lines.back(), "channel %d plays on after the song's end", ch + 1);
    if (song.loop >= static_cast<int>(song.order.size()))
        fail(song, song.order_lines.back(), "loop marks no line to loop back to");
    // Everything below indexes the order, waves and instruments without checks and needs a song
    // free of errors up to here.
    if (failed) return false;

    // What the small routine cannot play.
    bool full = song.order.size() > 1 || transposed || song.chords.size() > 1;
    for (const tune_wave& w : song.waves) {
        // Counts waves that no instrument uses, too: any pulse or drum in the text brings in the
        // full routine.
        if (w.kind != wave_segments) full = true;
        if (w.kind == wave_pulse) {
            if (out->pwm_wave >= 0) fail(song, 1, "one pulse wave a song: the routine sweeps one");
            // The index comes from the address, so the loop must go by reference; a copy would
            // point elsewhere.
            out->pwm_wave = static_cast<int>(&w - song.waves.data());
        }
    }
    int vib = 0;
    for (const tune_instrument& in : song.instruments) {
        vib = std::max(vib, in.vibrato_depth);
        if (in.vibrato_depth > 0 || in.slide > 0 || in.release < 64 || in.fade_frames == 0)
            full = true;
    }
    // define_instrument accepts depths up to 32 steps, but the table has just one semitone, 8
    // steps, below the lowest note for the pitch to swing into.
    if (vib > steps_per_semitone) fail(song, 1, "vibrato reaches at most a semitone each way");
    for (const tune_pattern& p : song.patterns)
        for (const tune_cell& c : p.rows)
            if (c.slide || c.kind == cell_release) full = true;
    for (int ch = 0; ch < channels; ++ch) {
        // The instrument of the last note seen in this channel, over the whole order; a different
        // one after it rules out the small routine. It stays -1 for a channel without notes.
        int only = -1;
        for (size_t i = 0; i < song.order.size(); ++i) {
            const tune_entry& e = song.order[i][ch];
            if (e.pattern < 0) continue;
            const tune_pattern& p = song.patterns[e.pattern];
            for (const tune_cell& c : p.rows) {
                if (c.kind != cell_note) continue;
                int in = instrument_of(p, c);
                if (only >= 0 && in != only) full = true;
                only = in;
            }
        }
        out->channel_instrument.push_back(only);
    }
    // The small routine's voices are the first channels, those that play.
    int voices = 0;
    while (voices < channels && song.order[0][voices].pattern >= 0) ++voices;
    // The voices must be channels 1 to n without a gap: a pattern after a resting channel needs
    // the full routine.
    for (int ch = voices; ch < channels; ++ch)
        if (song.order[0][ch].pattern >= 0) full = true;
    if (rests && voices == channels) full = true;
    out->small = !full;
    out->voices = out->small ? voices : channels;
    out->res = out->small ? 1 : steps_per_semitone;

    // A semitone below the lowest note leaves room for vibrato (which the small
    // routine does not have).
    out->base = out->small ? low : low - 1;
    // For notes from 48 to 72 with vibrato 4 the full routine gets base 47 and top 25 * 8 + 4 =
    // 204; without vibrato or glides the small one gets base 48 and top 24. top is itself an entry
    // of the table.
    out->top = (high - out->base) * out->res + vib;
    if (high - out->base > 255) fail(song, 1, "the song spans more than 255 semitones");
    for (const tune_pattern& p : song.patterns) {
        // The small routine has one origin for all patterns, so a note's code less one is its
        // place in the table. The full one counts from each pattern's lowest note, which lets
        // patterns far apart in pitch each use the 30 codes.
        int origin = out->base;
        if (!out->small) {
            origin = 1 << 20;
            for (const tune_cell& c : p.rows)
                if (c.kind == cell_note) origin = std::min(origin, table_semitone(song, p, c));
        }
        out->note_origin.push_back(origin);
        // Codes run from 1 to 30, so notes may lie up to 29 semitones above the origin; one more
        // would take the code of a hold.
        for (const tune_cell& c : p.rows)
            if (c.kind == cell_note && table_semitone(song, p, c) - origin >= highest_note)
                fail(song, p.line, "pattern %s: notes more than %d semitones apart", p.name.c_str(),
                     highest_note - 1);
    }
    // A length is stored in frames in one byte. At speed 6 this allows 42 rows, or 252 frames.
    out->durations = choose_durations(duration_counts, 255 / song.speed);
    return !failed;
}

double table_period(const compiled& c, int index) {
    // The inverse of the index sums elsewhere: res steps make a semitone. Semitone 57 is A-4 at
    // 440 Hz, whose period for 32 samples is 3546895 / (32 * 440), rounded to 252.
    const double semitone = c.base + static_cast<double>(index) / c.res;
    const double hz = 440.0 * std::pow(2.0, (semitone - 57.0) / 12.0);
    return paula_clock / (reference_length * hz);
}

int rounded_period(const compiled& c, int index) {
    return static_cast<int>(std::lround(table_period(c, index)));
}

// ---- Writing ---------------------------------------------------------------

struct writer {
    FILE* f;
    // Kept as ints; flush_bytes cuts them to eight bits when it prints them.
    std::vector<int> bytes;
    std::string comment;
};

void flush_bytes(writer* w) {
    // With no bytes pending nothing is printed, so callers may flush freely without leaving an
    // empty .byte line.
    if (w->bytes.empty()) return;
    fprintf(w->f, "    .byte   ");
    for (size_t i = 0; i < w->bytes.size(); ++i)
        fprintf(w->f, "%s0x%02x", i ? "," : "", w->bytes[i] & 0xff);
    if (!w->comment.empty()) fprintf(w->f, "    | %s", w->comment.c_str());
    fprintf(w->f, "\n");
    w->bytes.clear();
    w->comment.clear();
}

std::string note_name(int semitone) {
    static const char* names[] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                  "F#", "G-", "G#", "A-", "A#", "B-"};
    // 57 gives names[9] and 57 / 12 = 4, "A-4". Used for remarks in the output, so it shows the
    // pitch as written, before octave shift and transposition.
    return names[((semitone % 12) + 12) % 12] + std::to_string(semitone / 12);
}

// An event lasting `rows`: the first code carries it, holds make up the rest.
void write_event(writer* w, const compiled& c, int code, int rows) {
    bool first = true;
    for (int d : duration_codes(c.durations, rows)) {
        // With the lengths 1, 2, 4 and 8, note code 5 over six rows becomes 2 << 5 | 5 = 0x45,
        // then 1 << 5 | 31 = 0x3f: four rows of the note and two of hold.
        w->bytes.push_back(d << 5 | (first ? code : code_hold));
        first = false;
    }
}

// One pattern's events. The instrument and chord are written where a note
// first needs them, as a pattern may follow any other.
void write_pattern(writer* w, const tune_song& song, const compiled& c, const tune_pattern& p) {
    fprintf(w->f, "pat_%s:\n", p.name.c_str());
    // p must be an element of song.patterns, as its index is taken from its address; a copy would
    // find the wrong origin.
    const int origin = c.note_origin[&p - song.patterns.data()];
    // -1 matches no instrument or chord, so the first note writes both. After that a byte is spent
    // only on a change, going back to the plain note included.
    int instrument = -1, chord = -1, r = 0;
    for (int rows : event_rows(p)) {
        const tune_cell& cell = p.rows[r];
        if (cell.kind == cell_note) {
            int in = instrument_of(p, cell);
            if (!c.small && in != instrument) w->bytes.push_back(0xe0 + in);
            instrument = in;
            if (!c.small && cell.chord != chord) w->bytes.push_back(0xf0 + cell.chord);
            chord = cell.chord;
            // The glide byte comes last before the note it belongs to. check_song sends any song
            // with a glide to the full routine, so the small one's data has none.
            if (cell.slide) w->bytes.push_back(0xfe);
            // The 1 keeps the lowest note clear of code 0, the release.
            write_event(w, c, table_semitone(song, p, cell) - origin + 1, rows);
            w->comment += cell.instrument >= 0 ? song.instruments[cell.instrument].name
                                               : note_name(cell.semitone);
            if (cell.chord) w->comment += "*";
            if (cell.slide) w->comment += "~";
            w->comment += " ";
        } else {
            write_event(w, c, cell.kind == cell_release ? code_release : code_hold, rows);
            w->comment += cell.kind == cell_release ? "--- " : "... ";
        }
        // Tested after whole events, so a line may run a little past twelve bytes but an event and
        // its commands stay together with their remark.
        if (w->bytes.size() >= 12) flush_bytes(w);
        r += rows;
    }
    w->bytes.push_back(0xff);
    flush_bytes(w);
}

// The fall of a level by exp(-1/(time * rate)) a sample, in 65536ths, as the
// routine applies it: every eighth sample.
int fall(double ms, double rate) {
    double samples = ms / 1000.0 * rate;
    // 10 ms at 16000 samples a second is 160 samples, so eight of them lose 1 - exp(-0.05), or
    // 3196 in 65536ths. Very long times round to 0; very short ones would reach 65536 and are held
    // to what a word can take.
    int k = static_cast<int>(std::lround((1.0 - std::exp(-8.0 / samples)) * 65536.0));
    return std::clamp(k, 0, 65535);
}

void write_synth(FILE* f, const tune_song& song, const compiled& c) {
    fprintf(f, "\n    .even\nsong_synth:\n");
    for (const tune_wave& wave : song.waves) {
        if (wave.kind != wave_drum) {
            // The first word tells the entries apart: 0 or more is the number of segments less
            // one, -2 a drum, and the -1 at the end closes the list. Sample counts are written
            // less one as well.
            fprintf(f, "    .word   %d", static_cast<int>(wave.segments.size()) - 1);
            for (const segment& s : wave.segments)
                fprintf(f, ", %d,%d,%d", s.samples - 1, s.level, s.step);
            fprintf(f, "    | %s\n", wave.name.c_str());
            continue;
        }
        // The drum is made for the rate it plays at: its note's period.
        const double rate = paula_clock / rounded_period(c, (wave.note - c.base) * c.res);
        auto step = [&](double hz) {
            // Part of a cycle gone through in one sample, in 65536ths: 100 Hz at 8365 samples a
            // second is 783. The upper limit is just under half a cycle, the highest pitch such a
            // rate can carry, and fits a signed word.
            return std::clamp(static_cast<int>(std::lround(hz / rate * 65536.0)), 0, 32767);
        };
        fprintf(f, "    .word   -2, %d, %d,%d,%d, %d,%d, %d,%d, %d    | %s\n", wave.length - 1,
                step(wave.pitch_from), step(wave.pitch_to), fall(wave.pitch_time, rate),
                static_cast<int>(wave.tone * 256), fall(wave.tone_time, rate),
                static_cast<int>(wave.noise * 256), fall(wave.noise_time, rate), wave.hiss ? 1 : 0,
                wave.name.c_str());
    }
    fprintf(f, "    .word   -1\n");
}

void write_tables(writer* w, const tune_song& song, const compiled& c) {
    FILE* f = w->f;
    fprintf(f, "\nsong_durations:    | in replay frames\n");
    // Fits a byte, as choose_durations was given 255 / speed as the longest length.
    for (int d : c.durations) w->bytes.push_back(d * song.speed);
    flush_bytes(w);

    // The period table, eight to a line.
    fprintf(f, "\n    .even\nsong_periods:\n");
    for (int i = 0; i <= c.top; i += 8) {
        fprintf(f, "    .word   ");
        // top is included, so the table has top + 1 entries and its last line may be shorter than
        // eight.
        for (int k = i; k <= std::min(c.top, i + 7); ++k)
            fprintf(f, "%s%d", k > i ? "," : "", rounded_period(c, k));
        fprintf(f, "\n");
    }
}

void write_full(writer* w, const tune_song& song, const compiled& c,
                const std::vector<int>& offsets, const std::vector<int>& rests) {
    FILE* f = w->f;
    write_synth(f, song, c);

    fprintf(f, "\nsong_instruments:\n");
    for (const tune_instrument& in : song.instruments) {
        const tune_wave& wave = song.waves[in.wave];
        // Paula takes sample lengths in words of two bytes.
        const int words = wave.length / 2;
        const bool oneshot = wave.kind == wave_drum;
        fprintf(f, "    .long   waves+%d    | %s\n", offsets[in.wave], in.name.c_str());
        fprintf(f, "    .word   %d, env_%s-song_envelopes\n", words, in.name.c_str());
        // The second address and length are what sounds once the wave has played through: a drum
        // goes on to one word of silence, while a cycle repeats itself.
        if (oneshot)
            fprintf(f, "    .long   work+w_silence\n    .word   1\n");
        else
            fprintf(f, "    .long   waves+%d\n    .word   %d\n", offsets[in.wave], words);
        fprintf(f, "    .byte   %d,%d,%d,%d,%d,%d\n", oneshot ? 1 : 0, in.release, in.slide,
                in.vibrato_delay, in.vibrato_depth, in.vibrato_speed);
    }

    // Sequences: the order's columns, a rest being a pattern of its own. The
    // transposition also lifts each pattern's notes (counted from its lowest)
    // to their place in the period table.
    const int patterns = static_cast<int>(song.patterns.size());
    fprintf(f, "\nsong_sequences:\n");
    for (int ch = 0; ch < channels; ++ch) fprintf(f, "    .word   seq_%d-song_sequences\n", ch);
    for (int ch = 0; ch < channels; ++ch) {
        fprintf(f, "seq_%d:\n", ch);
        int entries = 0, loop_entry = 0;
        for (size_t i = 0; i < song.order.size(); ++i) {
            const tune_entry& e = song.order[i][ch];
            // The running pattern goes on by itself, so a " takes no place in the channel's
            // sequence. Sequences may therefore differ in length though their playing times agree.
            if (e.pattern == entry_continue) continue;
            if (static_cast<int>(i) == song.loop) loop_entry = entries;
            ++entries;
            if (e.pattern >= 0) {
                // With the base at 47 and a pattern whose lowest note is 48 the lift is 1, and
                // code 1 comes out at 47 + 1 + 0 = 48. For a pattern with notes, transposition and
                // lift add up to between 1 and 255, as check_song has bounded the song's range.
                const int lift = c.note_origin[e.pattern] - c.base;
                fprintf(f, "    .byte   %d,%d    | %s%+d\n", e.pattern, e.transpose + lift,
                        song.patterns[e.pattern].name.c_str(), e.transpose);
            } else {
                // write_source collected every rest's length in this list, so the search always
                // succeeds. The rests' numbers follow on from the last real pattern.
                int rest = static_cast<int>(std::find(rests.begin(), rests.end(), c.line_rows[i]) -
                                            rests.begin());
                fprintf(f, "    .byte   %d,0    | rest\n", patterns + rest);
            }
        }
        // The distance in bytes from this operand back to the loop entry, at two bytes an entry.
        // With four entries looping to the first, the operand is byte 9 and the value 2 * (0 - 4)
        // - 1 = -9.
        fprintf(f, "    .byte   0xff,%d\n", 2 * (loop_entry - entries) - 1);
    }

    fprintf(f, "\n    .even\nsong_patterns:\n");
    // The order of these offsets is the numbering used in the sequences: the song's patterns by
    // index, then the rests.
    for (const tune_pattern& p : song.patterns)
        fprintf(f, "    .word   pat_%s-song_patterns\n", p.name.c_str());
    for (int rows : rests) fprintf(f, "    .word   rest_%d-song_patterns\n", rows);
    for (const tune_pattern& p : song.patterns) write_pattern(w, song, c, p);
    for (int rows : rests) {
        fprintf(f, "rest_%d:\n", rows);
        write_event(w, c, code_release, rows);
        w->bytes.push_back(0xff);
        flush_bytes(w);
    }

    fprintf(f, "\nsong_chords:\n");
    for (const std::vector<int>& chord : song.chords) {
        // Each chord takes four bytes so that its index finds it. The filler 0x80 cannot be
        // mistaken for an offset, as those end at 12.
        for (int i = 0; i < 4; ++i)
            w->bytes.push_back(i < static_cast<int>(chord.size()) ? chord[i] : 0x80);
        flush_bytes(w);
    }

    // Both labels share one address, so the silent envelope has offset 0 and the instruments'
    // offsets count from it.
    fprintf(f, "\nsong_envelopes:\nsong_mute:\n");
    fprintf(f, "    .byte   0,0xff    | silence, before a voice's first note\n");
    for (const tune_instrument& in : song.instruments) {
        fprintf(f, "env_%s:\n", in.name.c_str());
        for (int v : in.envelope) w->bytes.push_back(v);
        w->bytes.push_back(0xff);
        flush_bytes(w);
    }
}

void write_small(writer* w, const tune_song& song, const compiled& c,
                 const std::vector<int>& offsets) {
    FILE* f = w->f;
    write_synth(f, song, c);
    fprintf(f, "\nsong_voice_table:\n");
    for (int ch = 0; ch < c.voices; ++ch) {
        const tune_instrument& in = song.instruments[c.channel_instrument[ch]];
        const tune_wave& wave = song.waves[in.wave];
        // The routine takes a frame's fade before it sets the volume, so a
        // note starts one fade above its peak.
        const int peak = in.fade_peak * 256;
        // Rounded up so that the fade is finished in time. A peak of 64 over 20 frames is 16384 /
        // 20, so 820: the note starts at 17204, is at its peak after one frame, and 20 more take
        // off 16400. fade_frames is not 0 here, as check_song gives such instruments to the full
        // routine.
        const int fade = (peak + in.fade_frames - 1) / in.fade_frames;
        fprintf(f, "    .word   pat_%s-.\n", song.patterns[song.order[0][ch].pattern].name.c_str());
        fprintf(f, "    .long   waves+%d\n", offsets[in.wave]);
        fprintf(f, "    .word   %d, %d, %d    | %s\n", wave.length / 2, peak + fade, fade,
                in.name.c_str());
    }
    // Two voices may loop the same pattern, and writing it twice would define its label twice.
    std::vector<bool> written(song.patterns.size(), false);
    for (int ch = 0; ch < c.voices; ++ch) {
        const int p = song.order[0][ch].pattern;
        if (!written[p]) write_pattern(w, song, c, song.patterns[p]);
        written[p] = true;
    }
}

bool write_source(const tune_song& song, const compiled& c, const char* path, const char* input) {
    // Checks first, so that a failure leaves no file behind.
    bool ok = true;
    int wave_bytes = 0;
    std::vector<int> offsets;
    for (const tune_wave& wave : song.waves) {
        // Waves lie one after another in the order of the song, which is also the order
        // write_synth describes them in.
        offsets.push_back(wave_bytes);
        wave_bytes += wave.length;
    }
    if (wave_bytes > wave_space) {
        fprintf(stderr, "%s: the waves take %d bytes, %d fit\n", input, wave_bytes, wave_space);
        ok = false;
    }
    // The last entry has the shortest period. On a 32-sample wave A-5 has 126 and passes, while
    // A#5 has 119 and does not. Vibrato above the highest note is included in top.
    if (rounded_period(c, c.top) < lowest_period) {
        fprintf(stderr, "%s: notes too high: period %d is below %d\n", input,
                rounded_period(c, c.top), lowest_period);
        ok = false;
    }
    // The first entry has the longest period, and the table's entries are words.
    if (rounded_period(c, 0) > 65535) {
        fprintf(stderr, "%s: notes too low for the period table\n", input);
        ok = false;
    }
    // The distinct lengths of the rests. Equal ones share a pattern, so the count below grows with
    // the variety of the rests, not their number.
    std::vector<int> rests;
    for (size_t i = 0; i < song.order.size(); ++i)
        for (int ch = 0; ch < channels; ++ch)
            if (song.order[i][ch].pattern == entry_rest &&
                std::find(rests.begin(), rests.end(), c.line_rows[i]) == rests.end())
                rests.push_back(c.line_rows[i]);
    if (static_cast<int>(song.patterns.size() + rests.size()) > most_patterns) {
        fprintf(stderr, "%s: too many patterns with the rests\n", input);
        ok = false;
    }
    for (int ch = 0; ch < channels; ++ch) {
        int entries = 0;
        for (const auto& line : song.order) entries += line[ch].pattern != entry_continue;
        // The loop distance must fit a signed byte. 63 entries need at most -127 to get back to
        // the first; 64 would need -129.
        if (entries > 63) {
            fprintf(stderr, "%s: channel %d plays more than 63 patterns\n", input, ch + 1);
            ok = false;
        }
    }
    if (!ok) return false;

    FILE* f = fopen(path, "wb");
    if (f == nullptr) {
        cli_failure(tool, "cannot create %s: %s", path, strerror(errno));
        return false;
    }
    writer w{f, {}, {}};
    const char* name = strrchr(input, '/');
    fprintf(f, "| Generated by tune-compile from %s; change the song there.\n",
            name ? name + 1 : input);
    if (c.small) {
        // Defined before the include, so that the routine's source can use it.
        fprintf(f, "    .equ    song_voices, %d\n", c.voices);
        fprintf(f, "    .include \"replay_small.s\"\n");
        write_tables(&w, song, c);
        write_small(&w, song, c, offsets);
    } else {
        // The pulse sweep's constants, before the routine's code tests them.
        if (c.pwm_wave >= 0) {
            const tune_wave& p = song.waves[c.pwm_wave];
            fprintf(f, "    .equ    song_pwm_wave, waves+%d\n", offsets[c.pwm_wave]);
            fprintf(f, "    .equ    song_pwm_length, %d\n", p.length);
            fprintf(f, "    .equ    song_pwm_low, %d\n", p.sweep_low);
            fprintf(f, "    .equ    song_pwm_range, %d\n", p.sweep_high - p.sweep_low);
            fprintf(f, "    .equ    song_pwm_speed, %d\n", p.sweep_speed);
            fprintf(f, "    .equ    song_pwm_amp, %d\n", p.amp);
        } else {
            // Defined as 0 even when there is no pulse, so the name exists wherever the routine
            // tests it.
            fprintf(f, "    .equ    song_pwm_length, 0\n");
        }
        fprintf(f, "    .include \"replay.s\"\n");
        write_full(&w, song, c, offsets, rests);
        write_tables(&w, song, c);
    }

    // Part of the text may still be in stdio's buffer, so a full disk can show up as late as here.
    // The half-written file is removed, lest a build take it for a finished one.
    if (fclose(f) != 0) {
        cli_failure(tool, "cannot write %s", path);
        remove(path);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (!cli_open_standard_streams()) return cli_status_failure;
    std::vector<const char*> arguments;
    if (const int status = cli_parse(tool, argc, argv, &arguments); status != cli_go_on)
        return status;
    tune_song song;
    // A song with errors may hold indices of -1, so check_song must not see it. The messages have
    // been printed by then, and the status alone is left to return.
    if (!read_song(arguments[0], &song)) return cli_status_failure;
    compiled c;
    if (!check_song(song, &c)) return cli_status_failure;
    return write_source(song, c, arguments[1], arguments[0]) ? 0 : cli_status_failure;
}
