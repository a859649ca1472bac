// Every program of ours on its command line, as a user meets it: --help and
// -h, --version, unknown options, rejected values with what was wrong, the
// exit statuses 0, 1 and 2, and the progress line that shows on a terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "cli/cli.h"
#include "test_program.h"

namespace fs = std::filesystem;

namespace {

struct run_result {
    int status;
    std::string out, err;
};

class tools_test : public ::testing::Test {
  protected:
    void SetUp() override {
        work = test_scratch_directory("tools-test");
        ASSERT_FALSE(work.empty());
        fs::create_directories(work / "run");
    }
    void TearDown() override { fs::remove_all(work); }

    // Runs the program in work/run with no display, stdout and stderr apart.
    run_result run(const char* program, const std::vector<std::string>& arguments) {
        const fs::path out = work / "out", err = work / "err";
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir((work / "run").c_str()) != 0) _exit(127);
            const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(o, 1);
            dup2(e, 2);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            std::vector<char*> argv{const_cast<char*>(program)};
            for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program, argv.data());
            _exit(127);
        }
        int raw = 0;
        waitpid(pid, &raw, 0);
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test_read_file(out), test_read_file(err)};
    }

    fs::path work;
};

struct tool_entry {
    const char* name;
    const char* path;
    std::vector<std::string> mentions; // every option and argument, and what must be said
    const char* man_page = nullptr;    // in docs/man; none for test helpers
};

const tool_entry tools[] = {
    {"cracktro",
     PATH_CRACKTRO,
     {"--start", "--fullscreen", "--no-vsync", "--mute", "--scale N", "--root", "--window-id ID",
      "M mutes", "P pauses", "F11", "Alt+Enter", "Escape", "SDL_VIDEODRIVER", "Exit status: 0",
      "Example:"},
     "cracktro.6.in"},
    {"cracktro-frames",
     PATH_CRACKTRO_FRAMES,
     {"--frames N", "--out DIR", "--every K", "--raw", "--step S", "--flip-from F",
      "--hold-frames H", "--dump-model FILE", "default 511", "Example:"},
     "cracktro-frames.1.in"},
    {"cracktro-video",
     PATH_CRACKTRO_VIDEO,
     {"OUT", "--seconds S", "--scale N", "--fps 50|60", "(50 or", ".mp4", ".webm", ".mkv", "ffmpeg",
      "default the longer of one whole pass of the four pages", "130 interrupted", "Example:"},
     "cracktro-video.1.in"},
    {"sc68-render",
     PATH_SC68_RENDER,
     {"IMAGE", "OUT.wav", "SECONDS", "--track N", "--info", "--verbose", "default 1", "Example:"},
     "sc68-render.1.in"},
    {"m68k-conformance",
     PATH_M68K_CONFORMANCE,
     {"DIR", "--only GROUP", "--details N", "--cycle-details N", "--callbacks", "--skip-missing",
      "default 0", "77", "Example:"},
     "m68k-conformance.1.in"},
    {"make_art", PATH_MAKE_ART, {"FOLDER", "--png-size N", "Example:"}, "make_art.1.in"},
    {"send_close", PATH_SEND_CLOSE, {"WINDOW_ID", "test helper", "not installed"}},
    {"host_window", PATH_HOST_WINDOW, {"X Y WIDTH HEIGHT", "test helper", "not installed"}},
    // The tune build's own, not installed.
    {"tune-compile", PATH_TUNE_COMPILE, {"SONG.tune", "OUT.s", "data/tunes/README.md"}},
    {"tune-pack", PATH_TUNE_PACK, {"MUSIC.bin", "DATA_SIZE", "LOAD_ADDRESS", "OUT.sc68"}},
};

TEST_F(tools_test, every_program_answers_help_and_version) {
    const std::string licence = test_read_file(LICENSE_FILE);
    ASSERT_EQ(licence.rfind("MIT License\n\nCopyright (c) ", 0), 0u) << licence;
    const size_t from = licence.find("Copyright");
    const std::string copyright = licence.substr(from, licence.find('\n', from) - from);
    EXPECT_NE(test_read_file(README_FILE).find(copyright + "\n"), std::string::npos)
        << "the README does not say " << copyright;
    for (const tool_entry& t : tools) {
        SCOPED_TRACE(t.name);
        const run_result help = run(t.path, {"--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.err, "");
        EXPECT_EQ(help.out.rfind(std::string("Usage: ") + t.name, 0), 0u) << help.out;
        EXPECT_NE(help.out.find("-h, --help"), std::string::npos);
        EXPECT_NE(help.out.find("--version"), std::string::npos);
        EXPECT_NE(help.out.find("Exit status:"), std::string::npos);
        for (const std::string& m : t.mentions)
            EXPECT_NE(help.out.find(m), std::string::npos) << "the help does not mention " << m;
        std::istringstream lines(help.out);
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(line.size(), 79u) << "too wide for a terminal: " << line;

        // -h says the same; --help wins over anything else on the line.
        EXPECT_EQ(run(t.path, {"-h"}).out, help.out);
        const run_result first_bad = run(t.path, {"--bogus", "--help"});
        EXPECT_EQ(first_bad.status, 0);
        EXPECT_EQ(first_bad.out, help.out);

        // The version, then the copyright line of LICENSE and the licence.
        const run_result version = run(t.path, {"--version"});
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, std::string(t.name) + " " CRACKTRO_VERSION "\n" + copyright + "\n" +
                                   "MIT licence: free to use, change and pass on; no warranty.\n");
        EXPECT_EQ(version.err, "");
    }
}

// The man pages are written by hand: each names every option its program's
// --help lists, so that neither falls behind the other.
TEST_F(tools_test, every_man_page_names_every_option_of_its_program) {
    for (const tool_entry& t : tools) {
        if (!t.man_page) continue;
        SCOPED_TRACE(t.man_page);
        const std::string man = test_read_file(fs::path(MAN_PAGE_DIR) / t.man_page);
        ASSERT_FALSE(man.empty());
        std::istringstream help(run(t.path, {"--help"}).out);
        int options = 0;
        for (std::string line; std::getline(help, line);) {
            const size_t at = line.find("--");
            if (line.rfind("  -", 0) != 0 || at == std::string::npos) continue;
            const std::string option = line.substr(at, line.find(' ', at) - at);
            std::string roff;
            for (char c : option) roff += c == '-' ? "\\-" : std::string(1, c);
            EXPECT_NE(man.find(roff), std::string::npos) << option;
            ++options;
        }
        EXPECT_GE(options, 2) << "--help and --version at least";
    }
}

TEST_F(tools_test, every_program_refuses_an_unknown_option_with_status_2) {
    for (const tool_entry& t : tools) {
        SCOPED_TRACE(t.name);
        const run_result r = run(t.path, {"--bogus"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string(t.name) + ": unknown option --bogus\nTry '" + t.name +
                             " --help' for more.\n");
    }
}

// A rejected value: which one, why, status 2, and where to read more. A
// failure: which file, why, status 1.
TEST_F(tools_test, rejected_values_and_failures_say_what_and_why) {
    fs::create_directories(work / "run" / "empty");
    std::ofstream(work / "run" / "plain") << "not a folder";
    std::ofstream(work / "run" / "empty.sc68").close();
    // A vector file of no cases is enough for the folder's listing.
    fs::create_directories(work / "run" / "vectors");
    {
        std::ofstream f(work / "run" / "vectors" / "NOP.json.bin", std::ios::binary);
        const unsigned char header[8] = {0x71, 0x5D, 0x3F, 0x1A, 0, 0, 0, 0};
        f.write(reinterpret_cast<const char*>(header), sizeof header);
    }
    const struct {
        const char* path;
        std::vector<std::string> arguments;
        int status;
        std::string said; // stderr's first line, less the program's name
    } cases[] = {
        {PATH_CRACKTRO, {"extra"}, 2, "unexpected argument 'extra'"},
        {PATH_CRACKTRO, {"--start", "--start"}, 2, "--start given more than once"},
        {PATH_CRACKTRO,
         {"--fullscreen", "--no-vsync", "--fullscreen"},
         2,
         "--fullscreen given more than once"},
        {PATH_CRACKTRO, {"--no-vsync=yes"}, 2, "--no-vsync takes no value"},
        {PATH_CRACKTRO, {"--scale", "5"}, 2, "--scale 5: must be a whole number from 1 to 4"},
        {PATH_CRACKTRO, {"--scale=0"}, 2, "--scale 0: must be a whole number from 1 to 4"},
        {PATH_CRACKTRO, {"--scale", "2.5"}, 2, "--scale 2.5: must be a whole number from 1 to 4"},
        {PATH_CRACKTRO, {"--scale", "2", "--scale", "3"}, 2, "--scale given more than once"},
        {PATH_CRACKTRO, {"--start", "--scale"}, 2, "--scale needs a value (N)"},
        {PATH_CRACKTRO,
         {"--window-id", "0x12g"},
         2,
         "--window-id 0x12g: must be a window's id, such as 0x1a00007"},
        {PATH_CRACKTRO,
         {"--window-id", "-5"},
         2,
         "--window-id -5: must be a window's id, such as 0x1a00007"},
        {PATH_CRACKTRO,
         {"--root", "--window-id", "0x400001"},
         2,
         "--root and --window-id: give one of them"},
        {PATH_CRACKTRO, {"--start", "--windowed"}, 2, "unknown option --windowed"},
        {PATH_CRACKTRO_FRAMES,
         {"--frames", "-5"},
         2,
         "--frames -5: must be a whole number from 0 to 100000000"},
        {PATH_CRACKTRO_FRAMES,
         {"--frames", "1.5"},
         2,
         "--frames 1.5: must be a whole number from 0 to 100000000"},
        {PATH_CRACKTRO_FRAMES,
         {"--frames=x"},
         2,
         "--frames x: must be a whole number from 0 to 100000000"},
        {PATH_CRACKTRO_FRAMES, {"--frames"}, 2, "--frames needs a value (N)"},
        {PATH_CRACKTRO_FRAMES, {"--raw=yes"}, 2, "--raw takes no value"},
        {PATH_CRACKTRO_FRAMES, {"--help=all"}, 2, "--help takes no value"},
        {PATH_SC68_RENDER, {"--version=1"}, 2, "--version takes no value"},
        {PATH_CRACKTRO_FRAMES,
         {"--step", "nan", "--frames", "1"},
         2,
         "--step nan: must be a number from 0 to 1000"},
        {PATH_CRACKTRO_FRAMES,
         {"--frames", "3", "--out", ""},
         2,
         "--out: the DIR must not be empty"},
        {PATH_CRACKTRO_FRAMES, {"--frames", "3", "--every", "2"}, 2, "--every needs --out"},
        {PATH_CRACKTRO_FRAMES, {}, 2, "nothing to do: give --frames and --out, or --dump-model"},
        // Frames run with nowhere to write them: a mistake, not a success.
        {PATH_CRACKTRO_FRAMES,
         {"--frames", "600"},
         2,
         "--frames needs --out: the folder to write the frames into"},
        {PATH_CRACKTRO_FRAMES,
         {"--frames", "600", "--dump-model", "model.json"},
         2,
         "--frames needs --out: the folder to write the frames into"},
        {PATH_CRACKTRO_FRAMES,
         {"--step", "2"},
         2,
         "nothing to do: give --frames and --out, or --dump-model"},
        {PATH_CRACKTRO_FRAMES,
         {"--frames", "1", "--out", "plain"},
         1,
         "cannot write into plain: it is not a folder"},
        {PATH_SC68_RENDER,
         {"tune.sc68", "out.wav", "-2"},
         2,
         "SECONDS -2: must be a number above 0 and at most 24000"},
        {PATH_SC68_RENDER,
         {"--track", "0", "tune.sc68", "out.wav", "1"},
         2,
         "--track 0: must be a whole number from 1 to 1000000"},
        {PATH_SC68_RENDER,
         {"missing.sc68", "out.wav", "1"},
         1,
         "cannot open missing.sc68: No such file or directory"},
        {PATH_SC68_RENDER,
         {"plain", "out.wav", "1"},
         1,
         "cannot load plain: it is not an SC68 music image (engine: Not SC68 file : Missing ID)"},
        {PATH_SC68_RENDER,
         {"--info", "empty/../../run/empty.sc68"},
         1,
         "cannot load empty/../../run/empty.sc68: it is empty"},
        {PATH_M68K_CONFORMANCE, {}, 2, "missing DIR"},
        {PATH_SC68_RENDER, {}, 2, "missing IMAGE"},
        {PATH_M68K_CONFORMANCE,
         {"--details", "-1", "vectors"},
         2,
         "--details -1: must be a whole number from 0 to 1000000000"},
        {PATH_M68K_CONFORMANCE,
         {"--cycle-details", "many", "vectors"},
         2,
         "--cycle-details many: must be a whole number from 0 to 1000000000"},
        {PATH_M68K_CONFORMANCE,
         {"--only", "ADD.b", "vectors"},
         2,
         "--only ADD.b: there is no ADD.b.json.bin in vectors"},
        {PATH_M68K_CONFORMANCE,
         {"empty"},
         1,
         "there are no test vector files (*.json.bin) in empty"},
        {PATH_M68K_CONFORMANCE,
         {"missing"},
         1,
         "cannot read the folder missing: No such file or directory"},
        {PATH_MAKE_ART, {""}, 2, "FOLDER must not be empty"},
        {PATH_MAKE_ART, {}, 2, "missing FOLDER"},
        {PATH_MAKE_ART,
         {"--png-size", "4", "art"},
         2,
         "--png-size 4: must be a whole number from 8 to 1024"},
        {PATH_MAKE_ART,
         {"--png-size", "16", "--png-size", "2000", "art"},
         2,
         "--png-size 2000: must be a whole number from 8 to 1024"},
        {PATH_MAKE_ART, {"plain"}, 1, "cannot write into plain: it is not a folder"},
        {PATH_MAKE_ART, {"plain/art"}, 1, "cannot create the folder plain/art: Not a directory"},
        {PATH_SEND_CLOSE, {"xyz"}, 2, "WINDOW_ID xyz: must be an X window id"},
        {PATH_SEND_CLOSE, {"0x123"}, 1, "cannot open the X display"},
        {PATH_TUNE_COMPILE, {"song.tune"}, 2, "missing OUT.s"},
        {PATH_TUNE_PACK, {"plain", "400", "0x28EB8"}, 2, "missing OUT.sc68"},
        {PATH_TUNE_COMPILE,
         {"missing.tune", "out.s"},
         1,
         "cannot open missing.tune: No such file or directory"},
        {PATH_TUNE_COMPILE, {"empty", "out.s"}, 1, "cannot read empty: Is a directory"},
        {PATH_TUNE_PACK,
         {"plain", "-4", "0x28EB8", "out.sc68"},
         2,
         "DATA_SIZE -4: must be a whole number of bytes from 0 to 16777215"},
        {PATH_TUNE_PACK,
         {"plain", "400", "0x1000000", "out.sc68"},
         2,
         "LOAD_ADDRESS 0x1000000: must be an address from 0 to 0xFFFFFF"},
        {PATH_TUNE_PACK,
         {"missing.bin", "400", "0x28EB8", "out.sc68"},
         1,
         "cannot open missing.bin: No such file or directory"},
        {PATH_TUNE_PACK,
         {"empty", "400", "0x28EB8", "out.sc68"},
         1,
         "cannot read empty: Is a directory"},
        {PATH_TUNE_PACK,
         {"plain", "4", "0x28EB8", "out.sc68"},
         1,
         "plain has 12 bytes, 8 more than its image holds"},
    };
    for (const auto& c : cases) {
        std::string line = fs::path(c.path).filename().string();
        for (const std::string& a : c.arguments) line += " '" + a + "'";
        SCOPED_TRACE(line);
        const run_result r = run(c.path, c.arguments);
        EXPECT_EQ(r.status, c.status);
        const std::string name = fs::path(c.path).filename().string();
        const std::string first = r.err.substr(0, r.err.find('\n'));
        EXPECT_EQ(first, name + ": " + c.said);
        if (c.status == 2) {
            EXPECT_NE(r.err.find("Try '" + name + " --help' for more.\n"), std::string::npos);
        }
        // Nothing made on the way.
        EXPECT_FALSE(fs::exists(work / "run" / "art"));
        EXPECT_FALSE(fs::exists(work / "run" / "out.wav"));
        EXPECT_FALSE(fs::exists(work / "run" / "out.s"));
        EXPECT_FALSE(fs::exists(work / "run" / "out.sc68"));
    }
    // m68k-conformance told to skip a missing folder says so and exits 77.
    const run_result skipped = run(PATH_M68K_CONFORMANCE, {"--skip-missing", "missing"});
    EXPECT_EQ(skipped.status, 77);
    EXPECT_EQ(skipped.out, "m68k-conformance: skipped: there is no folder missing\n");
}

// make_art makes the folder it is given, parents and all, as cracktro-frames
// does.
TEST_F(tools_test, output_folders_are_made_when_missing) {
    EXPECT_EQ(run(PATH_MAKE_ART, {"--png-size", "16", "a/b"}).status, 0);
    EXPECT_TRUE(fs::exists(work / "run" / "a" / "b" / "intro_icon.ico"));
    EXPECT_TRUE(fs::exists(work / "run" / "a" / "b" / "intro_icon_16.png"));
    EXPECT_EQ(run(PATH_CRACKTRO_FRAMES, {"--frames", "1", "--out", "c/d"}).status, 0);
    EXPECT_TRUE(fs::exists(work / "run" / "c" / "d" / "frame-00001.png"));
}

TEST(cli, the_progress_line_shows_a_bar_the_share_and_the_counts) {
    EXPECT_EQ(cli_progress_line("tool", "frames", 0, 600),
              "tool [------------------------------]   0%  0/600 frames");
    EXPECT_EQ(cli_progress_line("tool", "frames", 300, 600),
              "tool [###############---------------]  50%  300/600 frames");
    EXPECT_EQ(cli_progress_line("tool", "files", 3, 3),
              "tool [##############################] 100%  3/3 files");
    // Never past the end, and an empty job is done.
    EXPECT_EQ(cli_progress_line("tool", "s", 9, 3), cli_progress_line("tool", "s", 3, 3));
    EXPECT_EQ(cli_progress_line("tool", "s", 0, 0),
              "tool [##############################] 100%  0/0 s");
}

TEST(cli, sizes_read_as_a_person_would_say_them) {
    EXPECT_EQ(cli_size_text(999), "999 bytes");
    EXPECT_EQ(cli_size_text(1500), "1.5 kB");
    EXPECT_EQ(cli_size_text(192300), "192 kB");
    EXPECT_EQ(cli_size_text(1764000044), "1.8 GB");
    EXPECT_EQ(cli_size_text(3528000044ull), "3.5 GB");
}

// Whether descriptor `fd` is open on /dev/null.
bool on_dev_null(int fd) {
    struct stat null_device {
    }, here{};
    return stat("/dev/null", &null_device) == 0 && fstat(fd, &here) == 0 &&
           here.st_rdev == null_device.st_rdev && S_ISCHR(here.st_mode);
}

// Each closed standard descriptor comes back on /dev/null, the open ones are
// left as they are, and what the program opens next is none of them.
TEST(cli, closed_standard_streams_are_opened_on_dev_null) {
    const std::vector<std::vector<int>> cases = {{0}, {1}, {2}, {0, 2}, {1, 2}, {0, 1, 2}, {}};
    for (const std::vector<int>& closed : cases) {
        std::string name;
        for (int fd : closed) name += std::to_string(fd) + " ";
        SCOPED_TRACE("closed: " + name);
        int pipe_ends[2];
        ASSERT_EQ(pipe(pipe_ends), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            // The streams left open are a pipe's write end, to tell them apart.
            for (int fd = 0; fd <= 2; ++fd) dup2(pipe_ends[1], fd);
            close(pipe_ends[0]);
            close(pipe_ends[1]);
            for (int fd : closed) close(fd);
            if (!cli_open_standard_streams()) _exit(10);
            for (int fd = 0; fd <= 2; ++fd) {
                const bool was_closed = std::find(closed.begin(), closed.end(), fd) != closed.end();
                struct stat s {};
                if (fstat(fd, &s) != 0) _exit(20 + fd);
                if (was_closed != on_dev_null(fd)) _exit(30 + fd);
                if (!was_closed && !S_ISFIFO(s.st_mode)) _exit(40 + fd);
            }
            const bool input_closed = !closed.empty() && closed.front() == 0;
            if (input_closed && (fcntl(0, F_GETFL) & O_ACCMODE) != O_RDONLY) _exit(50);
            const int next = open("/dev/null", O_RDONLY);
            _exit(next > 2 ? 0 : 60);
        }
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        int raw = 0;
        ASSERT_EQ(waitpid(pid, &raw, 0), pid);
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), 0) << "10 failed, 2x not open, 3x on /dev/null or not as "
                                          "it should, 4x an open one replaced, 50 stdin "
                                          "writable, 60 the next open took a stream's place";
    }
}

// Texts from files reach the terminal escaped where they could work it, and
// whole where they are text, in whatever script.
TEST(cli, texts_from_files_are_shown_with_their_controls_escaped) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"Paula Fourway", "Paula Fourway"},
        {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"}, // a new window title, and a bell
        {"a\tb\nc\rd\x7f", "a\\x09b\\x0ac\\x0dd\\x7f"},
        {std::string("zero\0in", 7), "zero\\x00in"},
        {"back\\slash", "back\\\\slash"}, // so that \x1b in a title is not taken for an escape
        {"Caf\xc3\xa9 \xe2\x99\xab \xf0\x9f\x8e\xb5", "Caf\xc3\xa9 \xe2\x99\xab \xf0\x9f\x8e\xb5"},
        {"Caf\xe9", "Caf\\xe9"}, // Latin-1: not UTF-8
        {"\xc2\x9b"
         "2J",
         "\\xc2\\x9b2J"}, // C1 CSI in UTF-8
        {"\x9b"
         "2J",
         "\\x9b2J"},                               // and as a raw byte
        {"\xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80", // overlong, surrogate, past U+10FFFF
         "\\xc0\\xaf \\xed\\xa0\\x80 \\xf4\\x90\\x80\\x80"},
        {"cut \xe2\x99", "cut \\xe2\\x99"}, // a sequence cut short at the end
        // Bidirectional controls, which reorder the rest of the line (here it
        // would read "exe.txt" backwards), and zero-width ones; the
        // characters around them stay as they are.
        {"Tune \xe2\x80\xae"
         "txt.exe",
         "Tune \\xe2\\x80\\xaetxt.exe"}, // U+202E
        {"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad",
         "\\xe2\\x80\\xaa\\xe2\\x80\\xab\\xe2\\x80\\xac\\xe2\\x80\\xad"}, // U+202A to U+202D
        {"\xe2\x81\xa6"
         "a"
         "\xe2\x81\xa9"
         "b"
         "\xe2\x81\xa7\xe2\x81\xa8",
         "\\xe2\\x81\\xa6a\\xe2\\x81\\xa9b\\xe2\\x81\\xa7\\xe2\\x81\\xa8"},   // U+2066 to U+2069
        {"x\xe2\x80\x8by\xe2\x80\x8fz", "x\\xe2\\x80\\x8by\\xe2\\x80\\x8fz"}, // U+200B, U+200F
        {"\xe2\x80\x8c\xe2\x80\x8d\xe2\x80\x8e", "\\xe2\\x80\\x8c\\xe2\\x80\\x8d\\xe2\\x80\\x8e"},
        {"\xef\xbb\xbf"
         "BOM",
         "\\xef\\xbb\\xbfBOM"}, // U+FEFF
        {"\xd8\x9c"
         "ar",
         "\\xd8\\x9car"}, // U+061C, the Arabic letter mark
        // Their neighbours in the code charts are spaces, punctuation and
        // digits, shown as they are: U+200A, U+2010, U+202F, U+2070, U+061B.
        {"\xe2\x80\x8a\xe2\x80\x90\xe2\x80\xaf\xe2\x81\xb0\xd8\x9b",
         "\xe2\x80\x8a\xe2\x80\x90\xe2\x80\xaf\xe2\x81\xb0\xd8\x9b"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(cli_printable(c.text), c.shown) << c.shown;
}

// What a failed child's log shows: its last lines, however the log ends,
// and nothing (no exception) when it is empty or missing.
TEST_F(tools_test, a_childs_last_lines_are_read_from_its_log) {
    const struct {
        const char* name;
        const char* text; // null: no file at all
        int lines;
        const char* shown;
    } cases[] = {
        {"no log", nullptr, 8, ""},
        {"an empty log", "", 8, ""},
        {"only line ends", "\n\r\n\n", 8, ""},
        {"one line without its end", "out of disk", 8, "out of disk"},
        {"fewer lines than asked", "a\nb\n", 8, "a\nb"},
        {"more lines than asked", "a\nb\nc\nd\n", 2, "c\nd"},
        {"as many as asked", "a\nb\n", 2, "a\nb"},
        {"a first line that is empty", "\nb\nc", 2, "b\nc"},
        {"a first line that is empty, all asked", "\nb\nc", 3, "\nb\nc"},
        {"line ends of Windows", "a\r\nb\r\n", 1, "b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path log = work / "child.log";
        fs::remove(log);
        if (c.text != nullptr) std::ofstream(log, std::ios::binary) << c.text;
        EXPECT_EQ(child_last_lines(log.string(), c.lines), c.shown);
    }
}

// On a terminal the long work draws its progress line on stderr; into a file
// or a pipe nothing is added.
TEST_F(tools_test, long_work_shows_progress_on_a_terminal_only) {
    const std::string command =
        std::string("'") + PATH_CRACKTRO_FRAMES + "' --frames 3600 --out shots";
    const std::string typescript = (work / "typescript").string();
    ASSERT_EQ(std::system(("cd '" + (work / "run").string() + "' && script -qec \"" + command +
                           "\" /dev/null >'" + typescript + "' 2>&1")
                              .c_str()),
              0);
    const std::string shown = test_read_file(typescript);
    EXPECT_NE(
        shown.find("\rcracktro-frames [###############---------------]  50%  1800/3600 frames"),
        std::string::npos)
        << shown.substr(0, 200);
    EXPECT_NE(shown.find("100%  3600/3600 frames"), std::string::npos);

    const run_result piped = run(PATH_CRACKTRO_FRAMES, {"--frames", "3600", "--out", "piped"});
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "");
}

} // namespace
