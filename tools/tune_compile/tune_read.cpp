// tune-compile's first stage: the song's text read into a tune_song (waves,
// instruments, chords, patterns a bar a line, the order lines), each error said
// with its line.
#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tune_compile.h"

// Reads a song's text line by line into a tune_song. read_song splits each line into words and
// hands it, by its first word or by the block it stands in, to define_wave, define_instrument,
// pattern_bar or order_line, which lean on the small parsers above them. Names are looked up as
// they are met, so waves must stand before their instruments, instruments before the patterns that
// use them, and patterns before the order. An error goes through fail(), which sets this flag and
// lets reading go on, so one run can report several; read_song then returns false.
bool failed = false;

// Returns to its caller after printing, so the caller itself decides whether to drop the item or
// carry on with it.
void fail(const tune_song& song, int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    fprintf(stderr, "%s:%d: ", song.path.c_str(), line);
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
    va_end(args);
    failed = true;
}

namespace {

// A newline is not a separator here, so read_song strips it first. A blank line gives an empty
// list.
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

// Takes the whole text or nothing: a leftover character, as in "12x", fails it. A number too big
// for strtol comes back as the largest or smallest long, which the range check also turns away. A
// leading + is accepted, which transpositions such as +12 need. *out is untouched on failure.
bool parse_int(const std::string& text, int* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    long v = strtol(text.c_str(), &end, 10);
    if (*end != '\0' || v < -100000 || v > 100000) return false;
    *out = static_cast<int>(v);
    return true;
}

// strtod also reads "inf" and "nan", and gives infinity on overflow. isfinite refuses them all; a
// NaN would otherwise slip through a test like v < low || v > high.
bool parse_number(const std::string& text, double* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    double v = strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// "A-4", "C#5": semitones from C-0.
bool parse_note(const std::string& text, int* out) {
    // Indexed from A, though the octave starts at C: A-4 is 9 + 48 = 57 and C#5 is 0 + 1 + 60 =
    // 61. A sharp may cross the octave, so B#4 is 60, the same as C-5.
    static const int letters[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (text.size() != 3 || text[0] < 'A' || text[0] > 'G') return false;
    if (text[1] != '-' && text[1] != '#') return false;
    if (text[2] < '0' || text[2] > '9') return false;
    *out = letters[text[0] - 'A'] + (text[1] == '#' ? 1 : 0) + 12 * (text[2] - '0');
    return true;
}

// "Am", "F", "G7", "Bbsus4": the chord's root pitch class and its offsets.
bool parse_chord(const std::string& text, int* root, std::vector<int>* offsets) {
    static const int letters[] = {9, 11, 0, 2, 4, 5, 7};
    // The rest of the symbol must equal one of these names exactly; an empty rest is the major
    // chord. write_full gives a chord four bytes, so an entry with more than four offsets would be
    // cut off there.
    static const struct {
        const char* name;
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
    // For Bbsus4, B is 11, the flat makes it 10, and "sus4" is left to look up. Cb gives a pitch
    // of -1, which the + 12 below brings round to 11.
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
    // A word without = becomes a key with an empty value, which is how a bare hiss works. A
    // repeated key keeps its last value, and an unknown one is reported but still stored.
    std::map<std::string, std::string> out;
    for (size_t i = from; i < words.size(); ++i) {
        size_t eq = words[i].find('=');
        std::string key = eq == std::string::npos ? words[i] : words[i].substr(0, eq);
        std::string value = eq == std::string::npos ? "" : words[i].substr(eq + 1);
        bool known = false;
        for (const std::string& a : allowed) known = known || a == key;
        if (!known) fail(song, line, "unknown option \"%s\"", key.c_str());
        out[key] = value;
    }
    return out;
}

// An absent option gives the fallback silently, a bad one gives it after an error, so the caller
// has a value to go on with either way. Both bounds are allowed values; the fallback itself is not
// checked against them.
int option_int(const tune_song& song, int line, const std::map<std::string, std::string>& o,
               const char* key, int fallback, int low, int high) {
    auto it = o.find(key);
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
    // The first ".." divides, so "1.5..2" gives 1.5 and 2. *a may already be set when the second
    // number fails.
    size_t dots = text.find("..");
    return dots != std::string::npos && parse_number(text.substr(0, dots), a) &&
           parse_number(text.substr(dots + 2), b);
}

// Volumes a frame: "48,44,40..20:10" (a ramp from 40 to 20 over 10 frames).
bool parse_envelope(const std::string& text, std::vector<int>* out) {
    size_t i = 0;
    // The <= lets the loop run once more after a trailing comma, and once for an empty text. The
    // empty item then fails in parse_int instead of being passed over.
    while (i <= text.size()) {
        size_t comma = text.find(',', i);
        if (comma == std::string::npos) comma = text.size();
        std::string item = text.substr(i, comma - i);
        i = comma + 1;
        size_t colon = item.find(':');
        if (colon != std::string::npos) {
            double a, b;
            int frames;
            // A ramp includes both its ends, so it divides by frames - 1 and needs at least two
            // frames. 40..20:10 gives 40 at f = 0, 38 at f = 1 (40 - 20/9, rounded) and 20 at f =
            // 9.
            if (!parse_range(item.substr(0, colon), &a, &b) ||
                !parse_int(item.substr(colon + 1), &frames) || frames < 2 || frames > 1000)
                return false;
            for (int f = 0; f < frames; ++f)
                out->push_back(static_cast<int>(std::lround(a + (b - a) * f / (frames - 1))));
        } else {
            int v;
            if (!parse_int(item, &v)) return false;
            out->push_back(v);
        }
        if (comma == text.size()) break;
    }
    // Done after the ramps are worked out, so it covers plain volumes and ramp frames alike. It
    // also keeps out 0xff, the byte that ends an envelope in write_full.
    for (int v : *out)
        if (v < 0 || v > 64) return false;
    return !out->empty();
}

// Names become labels of the assembler source.
bool good_name(const std::string& name) {
    // The casts matter because a char above 127 may be negative, and isalpha and isalnum must not
    // be given such a value.
    if (name.empty() || !(isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
        return false;
    for (char c : name)
        if (!isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// This and the two lookups below give the index of the first match, or -1. Callers use the -1 both
// to report a missing name and to see that a new one is still free.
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

} // namespace

// The table index of the wave's octave: a wave of 64 samples plays an
// octave lower than the table's reference at the same period.
int octave_shift(const tune_wave& wave) {
    // A drum is made for the rate of its own note, so its length says nothing about its pitch.
    if (wave.kind == wave_drum) return 0;
    int shift = 0;
    // A longer cycle takes longer to play and sounds lower, so the index goes up to make up for
    // it. Twice the reference length gives 12, four times gives 24, half of it gives -12. The
    // halving suits powers of two, which define_wave asks of all waves but drums.
    for (int l = wave.length; l > reference_length; l /= 2) shift += 12;
    for (int l = wave.length; l < reference_length; l *= 2) shift -= 12;
    return shift;
}

namespace {

bool power_of_two_length(int length) {
    // A power of two has a single bit set, and the number below it shares no bit with it: 64 & 63
    // is 0, while 48 & 47 is 32.
    return length >= 4 && length <= 1024 && (length & (length - 1)) == 0;
}

void define_wave(tune_song* song, int line, const std::vector<std::string>& w) {
    tune_wave wave;
    // A wave without a usable length is dropped here, so instruments naming it are reported too.
    // Errors further down still store the wave, which keeps later lines from failing just because
    // its name is unknown. The length must be even because write_full counts it in words.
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
        // Levels are held in 256ths. As amp stops at 127, a is at most 32512 and fits a signed
        // 16-bit word.
        const int l = wave.length, a = wave.amp * 256;
        if (kind == "square" || kind == "pulse") {
            // Both halves need at least one sample, as write_synth writes each count less one;
            // hence the limits 1 and l - 1.
            int duty = option_int(*song, line, o, "duty", l / 2, 1, l - 1);
            wave.segments = {{duty, a, 0}, {l - duty, -a, 0}};
        } else if (kind == "saw") {
            // With l = 64 and amp = 100, a is 25600 and the step is -800. The cycle starts at
            // 25600 and its last sample is 25600 - 63 * 800 = -24800, one step short of -25600.
            wave.segments = {{l, a, -2 * a / l}};
        } else {
            // The same l and amp give a step of 1600: 32 samples from -25600 up to 24000, then 32
            // from 25600 down to -24000. Each half stops one step before the other's start.
            wave.segments = {{l / 2, -a, 4 * a / l}, {l / 2, a, -4 * a / l}};
        }
        if (kind == "pulse") {
            wave.kind = wave_pulse;
            double low, high;
            auto it = o.find("sweep");
            // high must stay below l so that even the widest pulse leaves a part of the cycle on
            // the other level.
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
            int n = 0;
            double from, to;
            if (colon == std::string::npos || !parse_int(w[i].substr(0, colon), &n) || n < 1 ||
                !parse_range(w[i].substr(colon + 1), &from, &to) || from < -127 || from > 127 ||
                to < -127 || to > 127) {
                fail(*song, line, "a shape's segments are SAMPLES:FROM..TO, levels -127 to 127");
                break;
            }
            const int level = static_cast<int>(std::lround(from * 256));
            // n samples have n - 1 steps between them, so the last one lands on TO, give or take
            // the rounding: 16:0..60 gives 60 * 256 / 15 = 1024 a sample. A single sample has no
            // step, and without the test it would divide by zero.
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
        // The note is required because write_synth works out the drum's sample rate from it, and
        // pattern_bar copies it into each cell that names the drum.
        if (note == o.end() || !parse_note(note->second, &wave.note))
            fail(*song, line, "a drum wants note=NOTE, the pitch it is played at");
        auto pitch = o.find("pitch");
        if (pitch != o.end() && !parse_range(pitch->second, &wave.pitch_from, &wave.pitch_to))
            fail(*song, line, "pitch=FROM..TO in Hz");
        if (wave.pitch_to > wave.pitch_from) fail(*song, line, "a drum's pitch falls");
        // The times start at 0.1 and not at 0 because fall() divides by the number of samples they
        // last.
        wave.pitch_time = option_number(*song, line, o, "pitchtime", 1000, 0.1, 100000);
        wave.tone = option_number(*song, line, o, "tone", 0, 0, 127);
        wave.tone_time = option_number(*song, line, o, "tonetime", 1000, 0.1, 100000);
        wave.noise = option_number(*song, line, o, "noise", 0, 0, 127);
        wave.noise_time = option_number(*song, line, o, "noisetime", 1000, 0.1, 100000);
        // Only the presence of hiss counts; a value after an = is not looked at.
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
        // Runs from 0 to fade_frames inclusive, so the last volume is 0: fade=64:4 gives
        // 64,48,32,16,0. The peak and frames are kept as well, because write_small works from them
        // and not from the envelope.
        for (int f = 0; f <= in.fade_frames; ++f)
            in.envelope.push_back(in.fade_peak - in.fade_peak * f / in.fade_frames);
    } else if (env == o.end()) {
        // Without env or fade the envelope is one frame of full volume.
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
        // For vibrato=10,2,30, a is 2 and b is 4, which leaves 10, 2 and 30 as the parts. If
        // either comma is missing b is npos, and the test below stops before a substr uses it.
        size_t a = v.find(','), b = a == std::string::npos ? a : v.find(',', a + 1);
        if (b == std::string::npos || !parse_int(v.substr(0, a), &n[0]) ||
            !parse_int(v.substr(a + 1, b - a - 1), &n[1]) || !parse_int(v.substr(b + 1), &n[2]) ||
            n[0] < 0 || n[0] > 255 || n[1] < 1 || n[1] > 32 || n[2] < 1 || n[2] > 255) {
            fail(*song, line, "vibrato=DELAY,DEPTH,SPEED: frames, table steps, 256ths a frame");
        } else {
            // Stored only when all three are good. Their ranges fit the single byte that
            // write_full gives each of them.
            in.vibrato_delay = n[0];
            in.vibrato_depth = n[1];
            in.vibrato_speed = n[2];
        }
    }
    auto chords = o.find("chords");
    if (chords != o.end() && !parse_note(chords->second, &in.chord_root))
        fail(*song, line, "chords=NOTE: the lowest root of chord symbols");
    song->instruments.push_back(in);
    // write_pattern writes an instrument as 0xe0 plus its index, and the chord codes begin at
    // 0xf0, so the count has to stay bounded.
    if (song->instruments.size() > most_instruments) fail(*song, line, "too many instruments");
}

// Chords are kept by their offsets alone, so Am and Dm share one entry; the root goes into the
// cell's semitone instead. A chord symbol gets an index above 0, since entry 0 is the {0} that
// read_song puts there first.
int chord_index(tune_song* song, const std::vector<int>& offsets) {
    for (size_t i = 0; i < song->chords.size(); ++i)
        if (song->chords[i] == offsets) return static_cast<int>(i);
    song->chords.push_back(offsets);
    return static_cast<int>(song->chords.size()) - 1;
}

void pattern_bar(tune_song* song, int line, const std::vector<std::string>& w) {
    // The reference holds for the whole call, as nothing below adds a pattern and so moves the
    // vector.
    tune_pattern& p = song->patterns.back();
    int cells = 0;
    for (const std::string& token : w) {
        if (token == "|") continue;
        // Bad tokens are counted too, though they add no row, so a typing error is not reported a
        // second time as a short bar.
        ++cells;
        tune_cell c;
        std::string t = token;
        // The size test keeps a lone ~ from becoming an empty text, which the hold test below
        // would accept.
        if (t.size() > 1 && t.back() == '~') {
            c.slide = true;
            t.pop_back();
        }
        int chord_root;
        std::vector<int> offsets;
        // The order of these tests counts. C#5 could also be a C# chord of quality 5, but notes
        // are tried first. Instruments come before chords, so one named Am hides the chord Am.
        if (t.find_first_not_of('.') == std::string::npos) {
            c.kind = cell_hold;
        } else if (t.find_first_not_of('-') == std::string::npos) {
            c.kind = cell_release;
        } else if (parse_note(t, &c.semitone)) {
            c.kind = cell_note;
        } else if (find_instrument(*song, t) >= 0) {
            c.kind = cell_note;
            c.instrument = find_instrument(*song, t);
            const tune_wave& wave = song->waves[song->instruments[c.instrument].wave];
            if (wave.kind != wave_drum)
                fail(*song, line, "%s is not a drum: write its notes", t.c_str());
            // A drum sounds at the pitch it was made for, so its cell takes the note from the
            // wave.
            c.semitone = wave.note;
        } else if (parse_chord(t, &chord_root, &offsets)) {
            c.kind = cell_note;
            if (p.instrument < 0) {
                fail(*song, line, "a chord needs the pattern's instrument");
                continue;
            }
            int low = song->instruments[p.instrument].chord_root;
            // Puts the root into the octave that starts at low. With low = 45 (A-3) and F = 5, -40
            // % 12 is -4, as the remainder takes the sign of the dividend; adding 12 gives 8, and
            // the semitone is 53, F-4.
            c.semitone = low + ((chord_root - low) % 12 + 12) % 12;
            c.chord = chord_index(song, offsets);
        } else {
            fail(*song, line, "\"%s\" is no note, chord, drum, hold (...) or release (---)",
                 token.c_str());
            continue;
        }
        // Among notes, only drums have c.instrument set, so they are refused here along with holds
        // and releases, while chords may glide.
        if (c.slide && (c.kind != cell_note || c.instrument >= 0))
            fail(*song, line, "only a note can glide (~)");
        if (c.kind == cell_note && c.instrument < 0 && p.instrument < 0)
            fail(*song, line, "pattern %s has no instrument for its notes", p.name.c_str());
        p.rows.push_back(c);
    }
    // song->bar is read as it stands at this line, so a bar setting must come before the patterns
    // it is meant for.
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
    // Copied by value, as the push_back below may move the elements. Cells with an instrument of
    // their own, the drums, keep it; only the pattern's own instrument changes.
    tune_pattern copy = song->patterns[pattern];
    copy.name += "_on_" + instrument;
    copy.instrument = in;
    // The built name is the key: lead@bass looks for lead_on_bass first and adds it only if there
    // is none.
    const int existing = find_pattern(*song, copy.name);
    if (existing >= 0) return existing;
    song->patterns.push_back(copy);
    return static_cast<int>(song->patterns.size()) - 1;
}

void order_line(tune_song* song, int line, const std::vector<std::string>& w) {
    if (w.size() == 1 && w[0] == "loop") {
        // The loop starts at whatever order line comes next, counted in entries after each xN has
        // been multiplied out.
        song->loop = static_cast<int>(song->order.size());
        return;
    }
    int repeat = 1;
    size_t n = w.size();
    // xN is looked for only as an extra last word, so a pattern named x2 can still stand in the
    // last column.
    if (n == channels + 1 && w[n - 1].size() > 1 && w[n - 1][0] == 'x') {
        if (!parse_int(w[n - 1].substr(1), &repeat) || repeat < 1 || repeat > 64)
            fail(*song, line, "xN repeats a line 1 to 64 times");
        --n;
    }
    if (n != channels) {
        fail(*song, line, "an order line names %d patterns (or -), one for each channel", channels);
        return;
    }
    std::array<tune_entry, channels> entry{};
    for (int c = 0; c < channels; ++c) {
        const std::string& t = w[c];
        if (t == "-") continue;
        // A quote mark lets the channel's pattern run on: write_full then writes no sequence entry
        // for this line.
        if (t == "\"") {
            entry[c].pattern = entry_continue;
            continue;
        }
        // NAME[+N|-N][@INSTRUMENT]
        size_t at = t.find('@');
        std::string played = t.substr(0, at);
        // For lead-12@bass, played is lead-12, the sign is at 4 and name becomes lead. Names hold
        // no + or -, so the first sign ends the name, and parse_int reads the number with its
        // sign.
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
    // order_lines grows in step with order, so an entry's index also finds its source line; x3
    // stores the same line number three times.
    for (int r = 0; r < repeat; ++r) {
        song->order.push_back(entry);
        song->order_lines.push_back(line);
    }
}

} // namespace

bool read_song(const char* path, tune_song* song) {
    song->path = path;
    FILE* f = fopen(path, "rb");
    if (f == nullptr) {
        cli_failure(tool, "cannot open %s: %s", path, strerror(errno));
        return false;
    }
    // Must come before the first line is read: index 0 then stands for a single note, and
    // chord_index appends after it.
    song->chords.push_back({0});
    // Tells what a line without a keyword belongs to. Blank and comment lines leave it as it is.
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
        // Keywords are tested before the block, so they end a pattern or the order wherever they
        // stand. A bar or an order line therefore cannot begin with a word such as wave or song,
        // even if a drum or pattern has that name.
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
            // Stored even after an error, because the bars that follow are added to
            // patterns.back().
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
    // Saved at once, as fclose may change errno.
    const int error = errno;
    fclose(f);
    if (!read) {
        cli_failure(tool, "cannot read %s: %s", path, strerror(error));
        return false;
    }
    // These checks need the totals, so they wait for the end, and line is then the number of the
    // last line. The pattern count includes the copies that played_on made.
    if (song->order.empty()) fail(*song, line, "no song: its order lines are missing");
    if (song->chords.size() > most_chords) fail(*song, line, "more than %d chords", most_chords);
    if (song->patterns.size() > most_patterns) fail(*song, line, "too many patterns");
    return !failed;
}
