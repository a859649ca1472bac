// The song compiler: a broken song is refused with the line that breaks it,
// and small songs, compiled, assembled with their routine and packed as the
// build does, play on the engine exactly what their text says: notes,
// transpositions, patterns that play on across order lines, the loop line,
// chords, glides, releases, other instruments, drums, fades.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/api68_internal.h"

namespace {

const std::filesystem::path work_dir = TUNE_WORK;

std::string run(const std::string& command, int* status) {
    std::string out;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr) {
        *status = -1;
        return out;
    }
    char buffer[512];
    while (fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
    *status = pclose(p);
    return out;
}

std::filesystem::path write_song(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(work_dir);
    std::filesystem::path path = work_dir / (name + ".tune");
    std::ofstream(path) << text;
    return path;
}

// The head of the songs below: one wave, two instruments.
const std::string head = "speed 3\nbar 4\n"
                         "wave sq square 16 amp=100\n"
                         "instrument lead sq env=40\n"
                         "instrument arp sq env=30 chords=C-4\n";

struct broken_song {
    const char* what;
    std::string text;
    int line;
    const char* message;
};

TEST(tune_compile, refuses_a_broken_song_naming_its_line) {
    const broken_song songs[] = {
        {"short bar", head + "pattern a lead\n  A-4 ... ...\nsong\n  a - - -\n", 7,
         "a bar has 4 rows, this line 3"},
        {"unknown cell", head + "pattern a lead\n  A-4 ... H-4 ...\nsong\n  a - - -\n", 7,
         "\"H-4\" is no note"},
        {"unknown pattern", head + "pattern a lead\n  A-4 ... ... ...\nsong\n  b - - -\n", 9,
         "no pattern b"},
        {"nothing plays on",
         head + "pattern a lead\n  A-4 ... ... ...\nsong\n  a - - -\n  \" - - -\n", 10,
         "nothing plays on"},
        {"still playing",
         head + "pattern a lead\n  A-4 ... ... ...\n  A-4 ... ... ...\n"
                "pattern b lead\n  C-4 ... ... ...\nsong\n  a b - -\n  a b - -\n",
         13, "the pattern above still plays"},
        {"too high", head + "pattern a lead\n  A-8 ... ... ...\nsong\n  a - - -\n", 0,
         "notes too high"},
        {"three channels", head + "pattern a lead\n  A-4 ... ... ...\nsong\n  a - -\n", 9,
         "one for each channel"},
        {"unknown option", head + "instrument x sq loudness=3\n", 6, "unknown option \"loudness\""},
        {"name", head + "pattern a.b lead\n  A-4 ... ... ...\n", 6, "a name is letters"},
    };
    for (const broken_song& song : songs) {
        SCOPED_TRACE(song.what);
        const std::filesystem::path path = write_song("broken", song.text);
        const std::filesystem::path out = work_dir / "broken.s";
        std::filesystem::remove(out);
        int status;
        std::string text =
            run(std::string(TUNE_COMPILE) + " " + path.string() + " " + out.string(), &status);
        EXPECT_NE(status, 0);
        EXPECT_NE(text.find(song.message), std::string::npos) << text;
        if (song.line > 0) {
            EXPECT_NE(text.find(".tune:" + std::to_string(song.line) + ":"), std::string::npos)
                << text;
        }
        EXPECT_FALSE(std::filesystem::exists(out)) << "a refused song leaves no source";
    }
}

struct channel_state {
    bool busy;
    uint16_t period;
    uint16_t volume;
};

// The song made into an image as the build makes the tunes, rendered a replay
// frame at a time; empty when a step fails.
std::vector<std::array<channel_state, 4>> play_song(const std::string& name,
                                                    const std::string& text, int frames) {
    std::vector<std::array<channel_state, 4>> out;
    const std::filesystem::path song = write_song(name, text);
    const std::string base = (work_dir / name).string();
    const std::string steps[] = {
        std::string(TUNE_COMPILE) + " " + song.string() + " " + base + ".s",
        std::string(M68K_AS) + " -m68000 -I " + TUNE_ROUTINES + " -o " + base + ".o " + base + ".s",
        std::string(M68K_LD) + " -Ttext=0x28EB8 -e 0x28EB8 -o " + base + ".elf " + base + ".o",
        std::string(M68K_OBJCOPY) + " -O binary " + base + ".elf " + base + ".bin",
        std::string(TUNE_PACK) + " " + base + ".bin 29056 0x28EB8 " + base + ".sc68",
    };
    for (const std::string& step : steps) {
        int status;
        std::string said = run(step, &status);
        if (status != 0) {
            ADD_FAILURE() << step << "\n" << said;
            return out;
        }
    }
    std::ifstream file(base + ".sc68", std::ios::binary);
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
    api68_init_t init{};
    init.alloc = malloc;
    init.release = free;
    api68_t* engine = api68_init(&init);
    if (engine == nullptr) return out;
    if (api68_load_mem(engine, image.data(), image.size()) == 0 && api68_play(engine, 1) == 0) {
        std::vector<int16_t> pcm(882 * 2);
        for (int f = 0; f < frames; ++f) {
            api68_process(engine, pcm.data(), 882);
            std::array<channel_state, 4> state{};
            for (int c = 0; c < 4; ++c) {
                const paula_channel& ch = api68_machine(engine)->paula.channel[c];
                state[c] = {ch.active && ch.gain > 0 && ch.level != 0, ch.period, ch.volume};
            }
            out.push_back(state);
        }
    }
    while (const char* error = api68_error(engine)) ADD_FAILURE() << error;
    api68_shutdown(engine);
    return out;
}

// Paula's period for a note (C-0 = 0, A-4 = 57) on a wave of `samples` a cycle.
int period_of(int note, int samples) {
    const double hz = 440.0 * std::pow(2.0, (note - 57) / 12.0);
    return static_cast<int>(std::lround(3546895.0 / (samples * hz)));
}

constexpr int A4 = 57, Bb4 = 58, B4 = 59, C5 = 60, D5 = 62, E5 = 64, Fs5 = 66, G5 = 67;
constexpr int F4 = 53, G4 = 55;
constexpr int silent = -1;

struct heard {
    int frame, channel, note, volume;
};

// Each expected note (at its period for the channel's wave of `samples` a
// cycle) and volume, or silence, at its frame.
template <size_t n>
void expect_heard(const std::vector<std::array<channel_state, 4>>& frames,
                  const heard (&expected)[n], std::array<int, 4> samples) {
    for (const heard& h : expected) {
        SCOPED_TRACE("frame " + std::to_string(h.frame) + ", channel " + std::to_string(h.channel));
        const channel_state& s = frames[h.frame][h.channel];
        EXPECT_EQ(s.volume, h.volume);
        EXPECT_EQ(s.busy, h.note != silent);
        if (h.note != silent) {
            EXPECT_EQ(s.period, period_of(h.note, samples[h.channel]));
        }
    }
}

bool have_assembler() {
    return std::string(M68K_AS).find("NOTFOUND") == std::string::npos && M68K_AS[0] != '\0';
}

TEST(tune_compile, a_song_plays_what_its_text_says) {
    if (!have_assembler()) GTEST_SKIP() << "no 68000 assembler";
    // Three replay frames a row, four rows a bar; every line lasts a bar.
    const std::string text = head +
                             "wave kick drum 2000 note=C-5 pitch=300..300 tone=100 tonetime=200\n"
                             "instrument soft sq env=20 slide=16\n"
                             "instrument bd kick env=64\n"
                             "pattern a lead\n  A-4 ... C-5 ---\n"
                             "pattern b lead\n  E-5 ... ... ...\n  G-5~ ... ... ...\n"
                             "pattern long arp\n  Am ... ... ...\n  F ... ... ...\n"
                             "pattern d\n  bd ... bd ...\n"
                             "song\n"
                             "  a        long    d   -\n"
                             "  a+2      \"       d   -\n"
                             "  loop\n"
                             "  b@soft   long-2  d   d\n"
                             "  \"        \"       d   d\n";
    const auto frames = play_song("plays", text, 80);
    ASSERT_EQ(frames.size(), 80u);
    const heard expected[] = {
        {0, 0, A4, 40},    {6, 0, C5, 40},     {9, 0, silent, 0}, // a release
        {12, 0, B4, 40},   {18, 0, D5, 40},                       // a+2
        {0, 1, A4, 30},    {1, 1, C5, 30},     {2, 1, E5, 30},
        {3, 1, A4, 30},                                          // Am, a frame a note
        {12, 1, F4, 30},   {13, 1, A4, 30},    {14, 1, C5, 30},  // F, played on
        {24, 0, E5, 20},                                         // b on the soft instrument
        {36, 0, Fs5, 20},  {37, 0, G5, 20},                      // a glide, 2 semitones a frame
        {24, 1, G4, 30},   {25, 1, Bb4, 30},                     // long-2: Gm
        {0, 3, silent, 0}, {23, 3, silent, 0},                   // a rest
        {48, 0, E5, 20},   {60, 0, Fs5, 20},   {49, 1, Bb4, 30}, // the loop: from line 3
    };
    expect_heard(frames, expected, {16, 16, 32, 32});
    // The drums: struck on rows 0 and 2 of every bar, each a one-shot sample
    // restarted at its note's period.
    for (int frame : {0, 6, 12, 18, 24, 30}) {
        SCOPED_TRACE(frame);
        EXPECT_TRUE(frames[frame][2].busy);
        EXPECT_EQ(frames[frame][2].period, period_of(C5, 32));
        EXPECT_EQ(frames[frame][2].volume, 64);
    }
    EXPECT_TRUE(frames[24][3].busy);
    EXPECT_TRUE(frames[30][3].busy);
}

TEST(tune_compile, a_small_song_fades_its_notes_and_loops_its_patterns) {
    if (!have_assembler()) GTEST_SKIP() << "no 68000 assembler";
    const std::string text = "speed 2\nbar 4\n"
                             "wave sq square 16 amp=100\n"
                             "wave low saw 64 amp=100\n"
                             "instrument lead sq fade=40:4\n"
                             "instrument bass low fade=20:40\n"
                             "pattern a lead\n  A-4 ... C-5 ...\n  A-4 ... C-5 ...\n"
                             "pattern b bass\n  A-2 ... ... ...\n  E-2 ... ... ...\n"
                             "song\n  a b - -\n";
    // Two frames a row: a bar is 8 frames, the song two bars.
    const auto frames = play_song("small", text, 40);
    ASSERT_EQ(frames.size(), 40u);
    const heard expected[] = {
        {0, 0, A4, 40}, {1, 0, A4, 30}, {3, 0, A4, 10}, {4, 0, C5, 40},  {8, 0, A4, 40},
        {0, 1, 33, 20}, {7, 1, 33, 16}, {8, 1, 28, 20}, {16, 1, 33, 20},
    };
    expect_heard(frames, expected, {16, 64, 0, 0});
    for (const auto& frame : frames) EXPECT_FALSE(frame[2].busy || frame[3].busy);
}

} // namespace
