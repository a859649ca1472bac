// tune-compile's second stage: the song checked as a whole and what its data
// needs worked out (the routine, the period table's range, the durations).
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

int instrument_of(const tune_pattern& p, const tune_cell& c) {
    return c.instrument >= 0 ? c.instrument : p.instrument;
}

// The cell's pitch in table semitones, before the order's transposition.
int table_semitone(const tune_song& song, const tune_pattern& p, const tune_cell& c) {
    const tune_instrument& in = song.instruments[instrument_of(p, c)];
    return c.semitone + octave_shift(song.waves[in.wave]);
}

namespace {

int pattern_rows(const tune_song& song, int pattern) {
    return static_cast<int>(song.patterns[pattern].rows.size());
}

} // namespace

// How many rows each event of the pattern lasts: until the next cell that is
// not a hold, or the pattern's end. The first cell may itself be a hold.
std::vector<int> event_rows(const tune_pattern& p) {
    std::vector<int> out;
    const int rows = static_cast<int>(p.rows.size());
    for (int r = 0; r < rows;) {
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
        int best = -1;
        for (int i = 0; i < static_cast<int>(table.size()); ++i)
            if (table[i] <= rows && (best < 0 || table[i] > table[best])) best = i;
        if (best < 0) return {};
        out.push_back(best);
        rows -= table[best];
    }
    return out;
}

namespace {

// Seven event lengths cover the song: the commonest ones (no longer than a
// code can count in frames), with a single row among them whenever some
// length cannot be made up of the others.
std::vector<int> choose_durations(const std::map<int, int>& counts, int longest) {
    std::map<int, int> capped;
    for (auto [rows, n] : counts) capped[std::min(rows, longest)] += n;
    std::vector<std::pair<int, int>> by_count;
    for (auto [rows, n] : capped) by_count.push_back({-n, rows});
    std::sort(by_count.begin(), by_count.end());
    std::vector<int> out;
    for (auto [n, rows] : by_count)
        if (out.size() < 7) out.push_back(rows);
    bool whole = true;
    for (auto [rows, n] : counts) whole = whole && !duration_codes(out, rows).empty();
    if (!whole && std::find(out.begin(), out.end(), 1) == out.end()) {
        if (out.size() == 7) out.pop_back();
        out.push_back(1);
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// The timeline of the order (a line lasts until the first of its channels'
// patterns ends; a pattern starts only where the one before it in its channel
// has ended), which routine the song needs, and the period table's range.
bool check_song(const tune_song& song, compiled* out) {
    std::map<int, int> duration_counts;
    for (const tune_pattern& p : song.patterns) {
        if (p.rows.empty()) fail(song, p.line, "pattern %s has no bars", p.name.c_str());
        for (int rows : event_rows(p)) ++duration_counts[rows];
    }
    int low = 1 << 20, high = -(1 << 20);
    int left[channels] = {};
    bool rests = false, transposed = false;
    for (size_t i = 0; i < song.order.size(); ++i) {
        const int line = song.order_lines[i];
        int rows = 1 << 20;
        for (int ch = 0; ch < channels; ++ch) {
            const tune_entry& e = song.order[i][ch];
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
        if (static_cast<int>(i) == song.loop)
            for (int ch = 0; ch < channels; ++ch)
                if (song.order[i][ch].pattern == entry_continue)
                    fail(song, line, "the song cannot loop back into a playing pattern");
        out->line_rows.push_back(rows);
        for (int ch = 0; ch < channels; ++ch) {
            const tune_entry& e = song.order[i][ch];
            if (left[ch] > 0) left[ch] -= rows;
            if (e.pattern == entry_rest) {
                rests = true;
                ++duration_counts[rows];
            }
            if (e.pattern < 0) continue;
            if (e.transpose != 0) transposed = true;
            const tune_pattern& p = song.patterns[e.pattern];
            for (const tune_cell& c : p.rows) {
                if (c.kind != cell_note) continue;
                int s = table_semitone(song, p, c) + e.transpose;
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
    if (failed) return false;

    // What the small routine cannot play.
    bool full = song.order.size() > 1 || transposed || song.chords.size() > 1;
    for (const tune_wave& w : song.waves) {
        if (w.kind != wave_segments) full = true;
        if (w.kind == wave_pulse) {
            if (out->pwm_wave >= 0) fail(song, 1, "one pulse wave a song: the routine sweeps one");
            out->pwm_wave = static_cast<int>(&w - song.waves.data());
        }
    }
    int vib = 0;
    for (const tune_instrument& in : song.instruments) {
        vib = std::max(vib, in.vibrato_depth);
        if (in.vibrato_depth > 0 || in.slide > 0 || in.release < 64 || in.fade_frames == 0)
            full = true;
    }
    if (vib > steps_per_semitone) fail(song, 1, "vibrato reaches at most a semitone each way");
    for (const tune_pattern& p : song.patterns)
        for (const tune_cell& c : p.rows)
            if (c.slide || c.kind == cell_release) full = true;
    for (int ch = 0; ch < channels; ++ch) {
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
    for (int ch = voices; ch < channels; ++ch)
        if (song.order[0][ch].pattern >= 0) full = true;
    if (rests && voices == channels) full = true;
    out->small = !full;
    out->voices = out->small ? voices : channels;
    out->res = out->small ? 1 : steps_per_semitone;

    // A semitone below the lowest note leaves room for vibrato (which the small
    // routine does not have).
    out->base = out->small ? low : low - 1;
    out->top = (high - out->base) * out->res + vib;
    if (high - out->base > 255) fail(song, 1, "the song spans more than 255 semitones");
    for (const tune_pattern& p : song.patterns) {
        int origin = out->base;
        if (!out->small) {
            origin = 1 << 20;
            for (const tune_cell& c : p.rows)
                if (c.kind == cell_note) origin = std::min(origin, table_semitone(song, p, c));
        }
        out->note_origin.push_back(origin);
        for (const tune_cell& c : p.rows)
            if (c.kind == cell_note && table_semitone(song, p, c) - origin >= highest_note)
                fail(song, p.line, "pattern %s: notes more than %d semitones apart", p.name.c_str(),
                     highest_note - 1);
    }
    out->durations = choose_durations(duration_counts, 255 / song.speed);
    return !failed;
}

double table_period(const compiled& c, int index) {
    const double semitone = c.base + static_cast<double>(index) / c.res;
    const double hz = 440.0 * std::pow(2.0, (semitone - 57.0) / 12.0);
    return paula_clock_hz / (reference_length * hz);
}

int rounded_period(const compiled& c, int index) {
    return static_cast<int>(std::lround(table_period(c, index)));
}
