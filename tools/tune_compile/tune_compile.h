// What tune-compile's three stages share: the song as read (tune_song and
// its parts), what the compiling found out about it (compiled), and each
// stage's entry: reading (tune_read.cpp), compiling (tune_check.cpp) and
// writing the 68000 source (tune_write.cpp).
#pragma once

#include <string>
#include <vector>

#include "cli/cli.h"

constexpr int steps_per_semitone = 8; // the period table's resolution when pitches glide or wobble
constexpr int reference_length = 32;  // the period table is tuned for waves of 32 samples a cycle
constexpr int most_instruments = 16;
constexpr int most_chords = 14;
constexpr int most_patterns = 255;
constexpr int channels = 4;
constexpr int wave_space = 0x38000; // from the workspace to below the stack at the top of RAM

// The program, for its messages.
extern const cli_tool tool;

enum wave_kind { wave_segments, wave_pulse, wave_drum };

struct segment {
    int samples, level, step; // level and step in 1/256
};

struct tune_wave {
    std::string name;
    wave_kind kind = wave_segments;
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
    std::vector<int> envelope;
    int release = 64;
    int vibrato_delay = 0, vibrato_depth = 0, vibrato_speed = 0;
    int slide = 0;
    int chord_root = 48;                // chord symbols are rooted from here up (C-4)
    int fade_peak = 0, fade_frames = 0; // a note fading linearly to silence, when given
};

enum cell_kind { cell_hold, cell_release, cell_note };

struct tune_cell {
    cell_kind kind = cell_hold;
    int instrument = -1; // a named hit (drums): that instrument; -1 the pattern's
    int semitone = 0;    // C-0 = 0, as written (before the wave's octave)
    int chord = 0;
    bool slide = false;
};

struct tune_pattern {
    std::string name;
    int instrument = -1;
    int line = 0;
    std::vector<tune_cell> rows;
};

constexpr int entry_rest = -1;     // a rest as long as the line
constexpr int entry_continue = -2; // the pattern above plays on

struct tune_entry {
    int pattern = entry_rest;
    int transpose = 0;
};

struct tune_song {
    std::string path;
    int speed = 6;
    int bar = 16;
    std::vector<tune_wave> waves;
    std::vector<tune_instrument> instruments;
    std::vector<tune_pattern> patterns;
    std::vector<std::vector<int>> chords; // offsets in semitones; 0 is the note alone
    std::vector<std::array<tune_entry, channels>> order;
    std::vector<int> order_lines;
    int loop = 0;
};

// ---- Reading (tune_read.cpp) --------------------------------------------------

// Set by fail(): the song has an error.
extern bool failed;
// Says what is wrong at the song's line, and marks the song failed.
// printf's format: the callers' arguments are checked against it, and clang
// takes the format it passes on to vfprintf.
__attribute__((format(printf, 3, 4))) void fail(const tune_song& song, int line, const char* format,
                                                ...);
int octave_shift(const tune_wave& wave);
bool read_song(const char* path, tune_song* song);

// ---- Compiling (tune_check.cpp) -----------------------------------------------

// A song that needs no more than notes on one wave a voice, each voice
// looping one pattern, plays on the small routine; any other on the full one.
struct compiled {
    bool small = false;
    int res = 8;           // table steps a semitone
    int base = 0;          // table semitone of table step 0
    int top = 0;           // highest table step reachable
    int voices = channels; // the small routine's voices
    int pwm_wave = -1;
    std::vector<int> line_rows;          // how long each order line lasts
    std::vector<int> note_origin;        // the table semitone of each pattern's note 1
    std::vector<int> channel_instrument; // each voice's only instrument, or -1
    std::vector<int> durations;          // rows of the event codes 0 to 6
};

constexpr int code_release = 0, code_hold = 31, highest_note = 30;

int instrument_of(const tune_pattern& p, const tune_cell& c);
int table_semitone(const tune_song& song, const tune_pattern& p, const tune_cell& c);
std::vector<int> event_rows(const tune_pattern& p);
std::vector<int> duration_codes(const std::vector<int>& table, int rows);
bool check_song(const tune_song& song, compiled* out);
double table_period(const compiled& c, int index);
int rounded_period(const compiled& c, int index);

// ---- Writing (tune_write.cpp) -------------------------------------------------

bool write_source(const tune_song& song, const compiled& c, const char* path, const char* input);
