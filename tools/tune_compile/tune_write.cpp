// tune-compile's third stage: the 68000 source of the song's data, in the
// routines' byte format, with the routine it plays on included.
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

#include "engine/paula.h"
#include "tune_compile.h"

namespace {

// Turns the compiled song into assembler source. write_source checks the limits, opens the file,
// writes the constants and the include, and then the data in one of two forms: write_small for
// c.small, write_full otherwise. Both share write_synth, write_tables and write_pattern. Bytes
// gather in the writer until flush_bytes prints them as one line, while labels and words go
// straight to the file, so a block must be flushed before the next label or its bytes would land
// under the wrong one.
struct writer {
    FILE* f;
    std::vector<int> bytes;
    std::string comment;
};

// Empties the comment along with the bytes, so each line gets only what was gathered for it. With
// no bytes it does nothing, and a comment stays for the next line.
void flush_bytes(writer* w) {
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
    // Undoes parse_note: 57 is 4 * 12 + 9, which gives A-4.
    return names[((semitone % 12) + 12) % 12] + std::to_string(semitone / 12);
}

// An event lasting `rows`: the first code carries it, holds make up the rest.
void write_event(writer* w, const compiled& c, int code, int rows) {
    // Each byte has a duration index in its top three bits and the code in the low five: index 2
    // with code 5 is 0x45. Index 7 would fall among the commands from 0xe0 up.
    bool first = true;
    for (int d : duration_codes(c.durations, rows)) {
        w->bytes.push_back(d << 5 | (first ? code : code_hold));
        first = false;
    }
}

// One pattern's events. The instrument and chord are written where a note
// first needs them, as a pattern may follow any other.
void write_pattern(writer* w, const tune_song& song, const compiled& c, const tune_pattern& p) {
    fprintf(w->f, "pat_%s:\n", p.name.c_str());
    // The pattern's index comes from its address, so p must be an element of song.patterns itself
    // and not a copy.
    const int origin = c.note_origin[&p - song.patterns.data()];
    // No instrument or chord has the index -1, so in the full form the first note writes both.
    int instrument = -1, chord = -1, r = 0;
    for (int rows : event_rows(p)) {
        const tune_cell& cell = p.rows[r];
        if (cell.kind == cell_note) {
            int in = instrument_of(p, cell);
            if (!c.small && in != instrument) w->bytes.push_back(0xe0 + in);
            instrument = in;
            // Chord 0 is written like any other, since a single note after a chord needs it to get
            // back to one tone.
            if (!c.small && cell.chord != chord) w->bytes.push_back(0xf0 + cell.chord);
            chord = cell.chord;
            if (cell.slide) w->bytes.push_back(0xfe);
            // Codes count from 1 at the pattern's origin: with origin 24, a table semitone of 30
            // becomes 7. In the full form the origin comes back through the lift in the sequences.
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
        // Tested between events, so the bytes of one event stay on one line, next to their
        // comment.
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
    // For 10 ms at a rate of 8000, samples is 80 and the fall over eight of them is 1 - exp(-0.1)
    // = 0.09516, or 6237 in 65536ths.
    int k = static_cast<int>(std::lround((1.0 - std::exp(-8.0 / samples)) * 65536.0));
    // A very short time rounds to 65536, one more than a 16-bit word holds.
    return std::clamp(k, 0, 65535);
}

void write_synth(FILE* f, const tune_song& song, const compiled& c) {
    fprintf(f, "\n    .even\nsong_synth:\n");
    for (const tune_wave& wave : song.waves) {
        if (wave.kind != wave_drum) {
            // The number of segments less one, then samples less one, level and step for each. A
            // square of 64 samples with amp 100 is 1, 31,25600,0, 31,-25600,0.
            fprintf(f, "    .word   %d", static_cast<int>(wave.segments.size()) - 1);
            for (const segment& s : wave.segments)
                fprintf(f, ", %d,%d,%d", s.samples - 1, s.level, s.step);
            fprintf(f, "    | %s\n", wave.name.c_str());
            continue;
        }
        // The drum is made for the rate it plays at: its note's period.
        const double rate =
            double(paula_clock_hz) / rounded_period(c, (wave.note - c.base) * c.res);
        // The part of a cycle that passes in one sample, in 65536ths: 440 Hz at a rate of 8000
        // gives 3604. The cap of 32767 is just under half a cycle a sample, the highest pitch that
        // sampling can carry.
        auto step = [&](double hz) {
            return std::clamp(static_cast<int>(std::lround(hz / rate * 65536.0)), 0, 32767);
        };
        // The -2 marks a drum where a cycle has its segment count less one, which is 0 or more;
        // the -1 after the loop ends the list.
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
    // Durations are counted in rows, and speed is the frames a row lasts: 4 rows at speed 6 are 24
    // frames.
    for (int d : c.durations) w->bytes.push_back(d * song.speed);
    flush_bytes(w);

    // The period table, eight to a line.
    fprintf(f, "\n    .even\nsong_periods:\n");
    // c.top is the last index and is included, so the table has c.top + 1 entries; min() keeps a
    // last line of fewer than eight from running past it.
    for (int i = 0; i <= c.top; i += 8) {
        fprintf(f, "    .word   ");
        for (int k = i; k <= std::min(c.top, i + 7); ++k)
            fprintf(f, "%s%d", k > i ? "," : "", rounded_period(c, k));
        fprintf(f, "\n");
    }
}

// offsets runs parallel to song.waves, and rests holds each rest length once. The order of rests
// fixes the pattern numbers of the rests, so it must be the same in the sequences and in the
// pattern table.
void write_full(writer* w, const tune_song& song, const compiled& c,
                const std::vector<int>& offsets, const std::vector<int>& rests) {
    FILE* f = w->f;
    write_synth(f, song, c);

    fprintf(f, "\nsong_instruments:\n");
    for (const tune_instrument& in : song.instruments) {
        const tune_wave& wave = song.waves[in.wave];
        const int words = wave.length / 2;
        const bool oneshot = wave.kind == wave_drum;
        fprintf(f, "    .long   waves+%d    | %s\n", offsets[in.wave], in.name.c_str());
        fprintf(f, "    .word   %d, env_%s-song_envelopes\n", words, in.name.c_str());
        // A drum is followed by one word of silence, so it sounds once; a cycle is followed by
        // itself at full length.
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
        // Entries are counted for each channel apart, as lines where a pattern runs on add none.
        // The loop's place therefore differs between channels.
        int entries = 0, loop_entry = 0;
        for (size_t i = 0; i < song.order.size(); ++i) {
            const tune_entry& e = song.order[i][ch];
            if (e.pattern == entry_continue) continue;
            if (static_cast<int>(i) == song.loop) loop_entry = entries;
            ++entries;
            if (e.pattern >= 0) {
                // With an origin of 40, a base of 36 and a transposition of -2, the byte is 4 - 2
                // = 2, while the comment shows the -2 of the song.
                const int lift = c.note_origin[e.pattern] - c.base;
                fprintf(f, "    .byte   %d,%d    | %s%+d\n", e.pattern, e.transpose + lift,
                        song.patterns[e.pattern].name.c_str(), e.transpose);
            } else {
                // Rests are numbered after the patterns: with 10 patterns, the second rest length
                // is pattern 11. write_source has gathered every length used, so the search finds
                // it.
                int rest = static_cast<int>(std::find(rests.begin(), rests.end(), c.line_rows[i]) -
                                            rests.begin());
                fprintf(f, "    .byte   %d,0    | rest\n", patterns + rest);
            }
        }
        // The distance back to the loop entry, counted from this second byte, at two bytes an
        // entry. With 5 entries and the loop at entry 1, the byte stands at 11 and -9 leads to 2.
        fprintf(f, "    .byte   0xff,%d\n", 2 * (loop_entry - entries) - 1);
    }

    fprintf(f, "\n    .even\nsong_patterns:\n");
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
        // Each chord takes exactly four bytes, the unused ones 0x80, so {0,7} becomes
        // 0,7,0x80,0x80.
        for (int i = 0; i < 4; ++i)
            w->bytes.push_back(i < static_cast<int>(chord.size()) ? chord[i] : 0x80);
        flush_bytes(w);
    }

    fprintf(f, "\nsong_envelopes:\nsong_mute:\n");
    // Both labels above share this address, so offset 0 from song_envelopes is the silent
    // envelope.
    fprintf(f, "    .byte   0,0xff    | silence, before a voice's first note\n");
    for (const tune_instrument& in : song.instruments) {
        fprintf(f, "env_%s:\n", in.name.c_str());
        for (int v : in.envelope) w->bytes.push_back(v);
        w->bytes.push_back(0xff);
        flush_bytes(w);
    }
}

// Reads only the first order line and one instrument a channel, and each of its voices needs a
// real pattern there, as the entry is used directly as an index.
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
        // Rounded up so that the note is silent within its frames: a peak of 16384 over 10 frames
        // gives 1639, and ten of those make 16390.
        const int fade = (peak + in.fade_frames - 1) / in.fade_frames;
        // The offset is counted from the word itself, as the dot is the current address.
        fprintf(f, "    .word   pat_%s-.\n", song.patterns[song.order[0][ch].pattern].name.c_str());
        fprintf(f, "    .long   waves+%d\n", offsets[in.wave]);
        fprintf(f, "    .word   %d, %d, %d    | %s\n", wave.length / 2, peak + fade, fade,
                in.name.c_str());
    }
    // Two voices may share a pattern; writing it twice would define its label twice.
    std::vector<bool> written(song.patterns.size(), false);
    for (int ch = 0; ch < c.voices; ++ch) {
        const int p = song.order[0][ch].pattern;
        if (!written[p]) write_pattern(w, song, c, song.patterns[p]);
        written[p] = true;
    }
}

} // namespace

bool write_source(const tune_song& song, const compiled& c, const char* path, const char* input) {
    // Checks first, so that a failure leaves no file behind.
    bool ok = true;
    int wave_bytes = 0;
    // Each wave's place is the sum of the lengths before it, a byte a sample: lengths 64, 32 and
    // 128 give 0, 64 and 96.
    std::vector<int> offsets;
    for (const tune_wave& wave : song.waves) {
        offsets.push_back(wave_bytes);
        wave_bytes += wave.length;
    }
    if (wave_bytes > wave_space) {
        fprintf(stderr, "%s: the waves take %d bytes, %d fit\n", input, wave_bytes, wave_space);
        ok = false;
    }
    // Higher notes have shorter periods, so the table's last entry is its shortest and entry 0 its
    // longest. Testing these two covers the rest; the longest must fit a 16-bit word.
    if (rounded_period(c, c.top) < paula_min_period) {
        fprintf(stderr, "%s: notes too high: period %d is below %d\n", input,
                rounded_period(c, c.top), paula_min_period);
        ok = false;
    }
    if (rounded_period(c, 0) > 65535) {
        fprintf(stderr, "%s: notes too low for the period table\n", input);
        ok = false;
    }
    // One rest pattern serves all lines of the same length, in whichever channel they rest.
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
        // The jump back at the end of a sequence is a signed byte: 63 entries need at most -127,
        // but 64 could need -129.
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
    // Only the part after the last slash is named, so the output does not depend on the folder the
    // song was read from.
    const char* name = strrchr(input, '/');
    fprintf(f, "| Generated by tune-compile from %s; change the song there.\n",
            name ? name + 1 : input);
    if (c.small) {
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
            // A length of 0 tells the routine that there is no pulse wave; the other constants are
            // then left undefined.
            fprintf(f, "    .equ    song_pwm_length, 0\n");
        }
        fprintf(f, "    .include \"replay.s\"\n");
        write_full(&w, song, c, offsets, rests);
        write_tables(&w, song, c);
    }

    // Output is buffered, so a full disk may first show when the file is closed. The file is then
    // removed so that half a source is not taken for a finished one.
    if (fclose(f) != 0) {
        cli_failure(tool, "cannot write %s", path);
        remove(path);
        return false;
    }
    return true;
}
