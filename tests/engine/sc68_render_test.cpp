// sc68-render as a program: arguments, exit statuses, the engine's texts on
// standard error, the WAV it writes, --info, and nothing written elsewhere.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/api68.h"
#include "engine/byte_order.h"
#include "fade_check.h"
#include "fixtures.h"
#include "music/tunes.h"
#include "sc68_pack.h"
#include "test_program.h"

namespace {

std::set<std::string> listing(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

using run_result = test_program_result;

class sc68_render_test : public ::testing::Test {
  protected:
    void SetUp() override {
        work_ = test_scratch_directory("sc68-render-work");
        capture_ = test_scratch_directory("sc68-render-capture");
        ASSERT_NE(work_, "");
        ASSERT_NE(capture_, "");
        sc68_pack_image layout;
        layout.title = "Two tones";
        for (unsigned channels : {1u, 2u}) {
            sc68_pack_track t;
            t.title = channels == 1 ? "Left" : "Right";
            t.author = "Tester";
            t.hardware = 4;
            t.frames = 100000;
            t.d0_given = true;
            t.d0 = tone_d0(428, channels, 64);
            t.data = FIXTURE(tone);
            layout.tracks.push_back(t);
        }
        image_ = sc68_pack_build(layout);
        std::ofstream(work_ + "/tune.sc68", std::ios::binary)
            .write(reinterpret_cast<const char*>(image_.data()),
                   static_cast<std::streamsize>(image_.size()));
        std::ofstream(work_ + "/junk.sc68") << "this is not music";
    }
    void TearDown() override {
        std::error_code error;
        std::filesystem::remove_all(work_, error);
        EXPECT_FALSE(error) << error.message();
        std::filesystem::remove_all(capture_, error);
        EXPECT_FALSE(error) << error.message();
    }
    run_result run(const std::string& arguments) {
        return test_run_program(SC68_RENDER_PATH, arguments, work_);
    }
    std::vector<int16_t> engine_render(int track, int frames) {
        api68_init_t init{};
        init.alloc = malloc;
        init.release = free;
        api68_t* e = api68_init(&init);
        EXPECT_EQ(api68_load_mem(e, image_.data(), image_.size()), 0);
        api68_play(e, track);
        std::vector<int16_t> out(2 * static_cast<size_t>(frames));
        api68_process(e, out.data(), frames);
        api68_shutdown(e);
        return out;
    }
    std::string work_;
    std::string capture_; // for what a test captures itself
    std::vector<uint8_t> image_;
};

TEST_F(sc68_render_test, bad_arguments_are_usage_errors_that_say_what_is_wrong) {
    const struct {
        const char* arguments;
        const char* first_line;
    } cases[] = {
        {"", "missing IMAGE"},
        {"tune.sc68", "missing OUT.wav"},
        {"tune.sc68 out.wav", "missing SECONDS"},
        {"--info", "missing IMAGE"},
        {"--info tune.sc68 extra", "--info takes one IMAGE and nothing else"},
        {"tune.sc68 out.wav abc", "SECONDS abc: must be a number above 0 and at most 24000"},
        {"tune.sc68 out.wav 0", "SECONDS 0: must be a number above 0 and at most 24000"},
        {"tune.sc68 out.wav -1", "SECONDS -1: must be a number above 0 and at most 24000"},
        {"tune.sc68 out.wav 1e9", "SECONDS 1e9: must be a number above 0 and at most 24000"},
        {"tune.sc68 out.wav 1 --track", "--track needs a value (N)"},
        {"tune.sc68 out.wav 1 --track 0", "--track 0: must be a whole number from 1 to 1000000"},
        {"tune.sc68 out.wav 1 --track x", "--track x: must be a whole number from 1 to 1000000"},
        {"tune.sc68 out.wav 1 --loud", "unknown option --loud"},
        {"tune.sc68 out.wav 1 more", "unexpected argument 'more'"},
        {"tune.sc68 out.wav 1 --track 3", "--track 3: tune.sc68 has tracks 1 to 2"},
        {"--search 1 tune.sc68 out.wav 1", "--search goes with --info"},
        {"--info --search 601 tune.sc68", "--search 601: must be a number from 0 to 600"},
        {"--info --search -1 tune.sc68", "--search -1: must be a number from 0 to 600"},
        {"--fade -1 tune.sc68 out.wav 1", "--fade -1: must be a number from 0 to 24000"},
        {"--fade x tune.sc68 out.wav 1", "--fade x: must be a number from 0 to 24000"},
        {"--info --fade 1 tune.sc68", "--fade goes with a render, not --info"},
    };
    for (const auto& c : cases) {
        run_result r = run(c.arguments);
        EXPECT_EQ(r.status, 2) << c.arguments;
        EXPECT_EQ(r.err, std::string("sc68-render: ") + c.first_line +
                             "\nTry 'sc68-render --help' for more.\n")
            << c.arguments;
        EXPECT_EQ(listing(work_), (std::set<std::string>{"tune.sc68", "junk.sc68"})) << c.arguments;
    }
}

TEST_F(sc68_render_test, rejected_images_are_named_with_the_reason_in_plain_words) {
    run_result r = run("junk.sc68 out.wav 1");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "sc68-render: cannot load junk.sc68: it is not an SC68 music image (engine: "
                     "Not SC68 file : Missing ID)\n");
    // With --verbose the engine's texts follow as they are.
    r = run("--verbose junk.sc68 out.wav 1");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("sc68-render: cannot load junk.sc68: it is not an SC68 music image\n"
                          "  engine: Not SC68 file : Missing ID\n"
                          "  engine: SC68file_load(mem://",
                          0),
              0u)
        << r.err;
    r = run("--info junk.sc68");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("sc68-render: cannot load junk.sc68: ", 0), 0u) << r.err;
    r = run("missing.sc68 out.wav 1");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "sc68-render: cannot open missing.sc68: No such file or directory\n");

    // Cut short: the image's size field promises more than there is.
    std::ofstream(work_ + "/short.sc68", std::ios::binary)
        .write(reinterpret_cast<const char*>(image_.data()),
               static_cast<std::streamsize>(image_.size() / 2));
    r = run("short.sc68 out.wav 1");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("sc68-render: cannot load short.sc68: it is cut short or damaged", 0), 0u)
        << r.err;
    EXPECT_EQ(r.err.find("mem://"), std::string::npos) << r.err;

    // A track's chunk (here AT, its load address) before any track begins:
    // the engine's reason is only the chunk's id, said here in words.
    std::vector<uint8_t> early = image_;
    const char mu[] = "SCMU";
    const auto first_track = std::search(early.begin(), early.end(), mu, mu + 4);
    ASSERT_NE(first_track, early.end());
    const uint8_t address_chunk[] = {'S', 'C', 'A', 'T', 4, 0, 0, 0, 0, 0x80, 0, 0};
    early.insert(first_track, address_chunk, address_chunk + sizeof address_chunk);
    byte_order_put_le32(early.data() + 60,
                        byte_order_get_le32(early.data() + 60) + sizeof address_chunk);
    std::ofstream(work_ + "/early.sc68", std::ios::binary)
        .write(reinterpret_cast<const char*>(early.data()),
               static_cast<std::streamsize>(early.size()));
    for (const char* arguments : {"early.sc68 out.wav 1", "--info early.sc68"}) {
        SCOPED_TRACE(arguments);
        r = run(arguments);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "sc68-render: cannot load early.sc68: it is damaged: its AT chunk, which "
                         "describes a track, comes before the first track begins (MU)\n"
                         "  (--verbose shows the engine's own messages)\n");
    }
    EXPECT_EQ(listing(work_),
              (std::set<std::string>{"tune.sc68", "junk.sc68", "short.sc68", "early.sc68"}));
}

// A tune whose code fails: as it starts no file is written; on the way the
// file is complete and a note says the rest is silence. A track whose data
// does not fit is told with what the image asks (its size and load address,
// as --info shows them). The plain message never shows where the engine or
// the 68000 was; --verbose shows the engine's own text.
TEST_F(sc68_render_test, failing_tune_code_is_told_without_addresses) {
    const struct {
        const char* name;
        uint32_t load_address;
        uint32_t d0;
        int status;
        std::string message;
    } cases[] = {
        // Loaded where it does not fit into the machine's memory.
        {"start.sc68", 0x7FFF0, 0, 1,
         "sc68-render: cannot play track 1 of start.sc68: its music data does not fit in memory (" +
             std::to_string(fixture_faults_size) +
             " bytes at $7FFF0, past the end of the 512 KB the machine has)\n"},
        // Or past its end altogether.
        {"beyond.sc68", 0x90000, 0, 1,
         "sc68-render: cannot play track 1 of beyond.sc68: its music data does not fit in memory "
         "(" +
             std::to_string(fixture_faults_size) +
             " bytes at $90000, past the end of the 512 KB the machine has)\n"},
        // An illegal instruction in the replay call.
        {"play.sc68", 0, 2, 0,
         "sc68-render: note: the tune's code failed on the way; the rest of out.wav is silence\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sc68_pack_image layout;
        sc68_pack_track t;
        t.hardware = 4;
        t.frames = 1000;
        t.d0_given = true;
        t.d0 = c.d0;
        t.load_address = c.load_address;
        t.data = FIXTURE(faults);
        layout.tracks.push_back(t);
        const std::vector<uint8_t> bytes = sc68_pack_build(layout);
        std::ofstream(work_ + "/" + c.name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        run_result r = run(std::string(c.name) + " out.wav 0.5");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.message + "  (--verbose shows the engine's own messages)\n");
        EXPECT_EQ(std::filesystem::exists(work_ + "/out.wav"), c.status == 0);
        r = run(std::string("--verbose ") + c.name + " out.wav 0.5");
        EXPECT_NE(r.err.find("  engine: music #"), std::string::npos) << r.err;
        std::filesystem::remove(work_ + "/out.wav");
        std::filesystem::remove(work_ + "/" + c.name);
    }
}

#ifndef _WIN32
// Signals and terminals as Linux has them.

// Starts `command` under sh as a child of the test, so that its status can be
// read; returns its process id.
pid_t start_shell(const std::string& command) {
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// The child's exit status, or -1 when it did not end within ten seconds (it
// is then killed) or was ended by a signal.
int wait_status(pid_t pid) {
    int raw = 0;
    for (int i = 0; i < 2000; ++i) {
        if (waitpid(pid, &raw, WNOHANG) == pid) return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        usleep(5000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &raw, 0);
    return -1;
}

// Interrupted (Ctrl+C, a kill, a closed terminal), it leaves neither the WAV
// nor its temporary file behind, and ends with status 130.
TEST_F(sc68_render_test, an_interrupted_render_leaves_no_file) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        const pid_t pid = start_shell(
            "cd '" + work_ + "' && exec '" SC68_RENDER_PATH "' tune.sc68 out.wav 20000 2>'" +
            capture_ + "/err'");
        ASSERT_GT(pid, 0);
        // Wait (bounded) until it writes, then interrupt it.
        const std::string part = work_ + "/out.wav.part";
        for (int i = 0; i < 2000 && access(part.c_str(), F_OK) != 0; ++i) usleep(5000);
        ASSERT_EQ(access(part.c_str(), F_OK), 0) << "it never started writing";
        ASSERT_EQ(kill(pid, sig), 0);
        EXPECT_EQ(wait_status(pid), 130);
        EXPECT_EQ(listing(work_), (std::set<std::string>{"tune.sc68", "junk.sc68"}));
        // 20000 seconds is more than a gigabyte: it said so before it began.
        EXPECT_EQ(test_read_file(capture_ + "/err"),
                  "sc68-render: about to write 3.5 GB to out.wav\n"
                  "sc68-render: interrupted: out.wav not written\n");
    }
}

// A FIFO that nobody reads holds the open: an interrupt still ends the
// program at once, and the FIFO stays.
TEST_F(sc68_render_test, an_interrupt_ends_a_wait_on_a_fifo_nobody_reads) {
    ASSERT_EQ(mkfifo((work_ + "/out.wav").c_str(), 0600), 0);
    const pid_t pid =
        start_shell("cd '" + work_ + "' && exec '" SC68_RENDER_PATH "' tune.sc68 out.wav 1 2>'" +
                    capture_ + "/err'");
    ASSERT_GT(pid, 0);
    // It catches the signal once it comes to the open.
    bool caught = false;
    for (int i = 0; i < 2000 && !caught; ++i) {
        const std::string proc = "/proc/" + std::to_string(pid);
        std::ifstream status(proc + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("SigCgt:", 0) == 0)
                caught = (std::stoull(line.substr(7), nullptr, 16) >> (SIGHUP - 1) & 1) != 0;
        caught =
            caught && test_read_file(proc + "/comm") == "sc68-render\n"; // not the shell before it
        if (!caught) usleep(5000);
    }
    ASSERT_TRUE(caught) << "it never came to the open";
    ASSERT_EQ(kill(pid, SIGHUP), 0);
    EXPECT_EQ(wait_status(pid), 130);
    EXPECT_TRUE(std::filesystem::is_fifo(work_ + "/out.wav"));
    EXPECT_EQ(listing(work_), (std::set<std::string>{"tune.sc68", "junk.sc68", "out.wav"}));
    EXPECT_EQ(test_read_file(capture_ + "/err"), "sc68-render: interrupted: out.wav not written\n");
}

// Interrupted while it writes into a FIFO that a player reads, it says that
// the FIFO had only part of the WAV (it was not written through OUT.part,
// so there is nothing to take away), and the FIFO stays.
TEST_F(sc68_render_test, an_interrupt_while_writing_in_place_says_part_was_written) {
    ASSERT_EQ(mkfifo((work_ + "/out.wav").c_str(), 0600), 0);
    const pid_t pid =
        start_shell("cd '" + work_ + "' && { cat out.wav >/dev/null & } && exec '" +
                    SC68_RENDER_PATH "' tune.sc68 out.wav 20000 2>'" + capture_ + "/err'");
    ASSERT_GT(pid, 0);
    // It says how much it is about to write once the FIFO is open.
    for (int i = 0; i < 2000 && test_read_file(capture_ + "/err").empty(); ++i) usleep(5000);
    ASSERT_EQ(test_read_file(capture_ + "/err"), "sc68-render: about to write 3.5 GB to out.wav\n")
        << "it never started writing";
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(wait_status(pid), 130);
    EXPECT_TRUE(std::filesystem::is_fifo(work_ + "/out.wav"));
    EXPECT_EQ(listing(work_), (std::set<std::string>{"tune.sc68", "junk.sc68", "out.wav"}));
    EXPECT_EQ(test_read_file(capture_ + "/err"),
              "sc68-render: about to write 3.5 GB to out.wav\n"
              "sc68-render: interrupted: out.wav written only in part\n");
}

// IMAGE is read as far as its header counts and no further: an image
// followed by a stream that goes on, or a stream that is no image at all, is
// told at once, with little of the stream read (the format never reads past
// the content its header counts).
TEST_F(sc68_render_test, a_stream_that_goes_on_is_read_no_further_than_the_image) {
    std::vector<uint8_t> counts_a_megabyte(image_.begin(), image_.begin() + 64);
    byte_order_put_le32(&counts_a_megabyte[60], 1000000 + 8);
    std::ofstream(work_ + "/counts.sc68", std::ios::binary)
        .write(reinterpret_cast<const char*>(counts_a_megabyte.data()), 64);
    std::ofstream(work_ + "/nothing.sc68", std::ios::binary);
    const struct {
        const char* name;
        const char* before; // what comes ahead of 50 MB of zeros
        int status;
        const char* out; // the start of standard output
        const char* err; // the start of standard error
        long read_at_most;
    } cases[] = {
        {"an image, then zeros", "tune.sc68", 0, "title: Two tones\n", "", 1000000},
        {"zeros only", "nothing.sc68", 1, "",
         "sc68-render: cannot load /dev/stdin: it is not an SC68 music image (engine: Not SC68 "
         "file : Missing ID)\n",
         1000000},
        {"a header that counts a megabyte, then zeros", "counts.sc68", 1, "",
         "sc68-render: cannot load /dev/stdin: it is cut short or damaged", 2000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // dd, told to go on past a closed pipe, says how much it got written.
        const std::string command = "cd '" + work_ + "' && { cat " + c.before +
                                    "; trap '' PIPE; dd if=/dev/zero bs=65536 count=800 2>'" +
                                    capture_ +
                                    "/dd'; } | '" SC68_RENDER_PATH "' --info /dev/stdin >'" +
                                    capture_ + "/out' 2>'" + capture_ + "/err'";
        const int raw = system(command.c_str());
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, c.status);
        EXPECT_EQ(test_read_file(capture_ + "/out").rfind(c.out, 0), 0u)
            << test_read_file(capture_ + "/out");
        EXPECT_EQ(test_read_file(capture_ + "/err").rfind(c.err, 0), 0u)
            << test_read_file(capture_ + "/err");
        const std::string dd = test_read_file(capture_ + "/dd");
        const size_t copied = dd.find(" bytes");
        ASSERT_NE(copied, std::string::npos) << dd;
        const size_t line = dd.rfind('\n', copied);
        EXPECT_LT(std::stol(dd.substr(line == std::string::npos ? 0 : line + 1)), c.read_at_most)
            << dd;
    }
}

// A FIFO named as OUT (a player reading it) gets the WAV and stays a FIFO; a
// link stays a link and its target gets the WAV. Neither is replaced by a
// regular file.
TEST_F(sc68_render_test, a_fifo_or_a_link_named_as_out_is_written_not_replaced) {
    ASSERT_EQ(run("tune.sc68 plain.wav 0.5").status, 0);
    const std::string wav = test_read_file(work_ + "/plain.wav");
    ASSERT_EQ(wav.size(), 44u + 22050u * 4u);

    ASSERT_EQ(symlink("target.wav", (work_ + "/link.wav").c_str()), 0);
    run_result r = run("tune.sc68 link.wav 0.5");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::is_symlink(work_ + "/link.wav"));
    EXPECT_TRUE(test_read_file(work_ + "/target.wav") ==
                wav); // not EXPECT_EQ: no WAV dumped as text

    ASSERT_EQ(mkfifo((work_ + "/fifo.wav").c_str(), 0600), 0);
    // The reader gives up after a while, should the WAV never come.
    const std::string command = "cd '" + work_ + "' && { timeout 20 cat fifo.wav >'" + capture_ +
                                "/heard' & } && '" SC68_RENDER_PATH
                                "' tune.sc68 fifo.wav 0.5; s=$?; wait; exit $s";
    EXPECT_EQ(system(command.c_str()), 0);
    EXPECT_TRUE(std::filesystem::is_fifo(work_ + "/fifo.wav"));
    EXPECT_TRUE(test_read_file(capture_ + "/heard") == wav);
    EXPECT_EQ(listing(work_), (std::set<std::string>{"tune.sc68", "junk.sc68", "plain.wav",
                                                     "link.wav", "target.wav", "fifo.wav"}));
}

// A minute or more of sound draws a progress line on a terminal, and nothing
// when stderr is a file.
TEST_F(sc68_render_test, long_renders_show_progress_on_a_terminal_only) {
    const std::string command = "cd '" + work_ +
                                "' && script -qec \"'" SC68_RENDER_PATH
                                "' tune.sc68 out.wav 60\" /dev/null >'" +
                                capture_ + "/typescript' 2>&1";
    ASSERT_EQ(system(command.c_str()), 0);
    const std::string shown = test_read_file(capture_ + "/typescript");
    EXPECT_NE(shown.find("\rsc68-render [###############---------------]  50%  30/60 seconds"),
              std::string::npos)
        << shown.substr(0, 300);
    EXPECT_NE(shown.find("100%  60/60 seconds"), std::string::npos);
    std::filesystem::remove(work_ + "/out.wav");

    run_result r = run("tune.sc68 out.wav 60");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}
#endif

TEST_F(sc68_render_test, writes_the_engines_samples_as_wav) {
    for (int track : {1, 2}) {
        SCOPED_TRACE(track);
        run_result r = run("tune.sc68 out.wav 0.5" + std::string(track == 2 ? " --track 2" : ""));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(listing(work_), (std::set<std::string>{"tune.sc68", "junk.sc68", "out.wav"}));
        std::string wav = test_read_file(work_ + "/out.wav");
        ASSERT_EQ(wav.size(), 44u + 22050u * 4u);
        const auto* bytes = reinterpret_cast<const uint8_t*>(wav.data());
        auto u32 = [bytes](size_t at) { return byte_order_get_le32(bytes + at); };
        EXPECT_EQ(wav.substr(0, 4), "RIFF");
        EXPECT_EQ(u32(4), wav.size() - 8);
        EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(u32(16), 16u);
        EXPECT_EQ(u32(20), 1u | 2u << 16); // PCM, stereo
        EXPECT_EQ(u32(24), 44100u);
        EXPECT_EQ(u32(28), 176400u);
        EXPECT_EQ(u32(32), 4u | 16u << 16);
        EXPECT_EQ(wav.substr(36, 4), "data");
        EXPECT_EQ(u32(40), 22050u * 4u);
        std::vector<int16_t> expected = engine_render(track, 22050);
        bool same = true;
        for (size_t i = 0; i < expected.size() && same; ++i) {
            auto v = static_cast<int16_t>(byte_order_get_le16(bytes + 44 + 2 * i));
            same = v == expected[i];
        }
        EXPECT_TRUE(same);
        std::filesystem::remove(work_ + "/out.wav");
    }
}

// --fade: the render's end faded to silence, the rest the engine's samples;
// a fade longer than the render takes all of it.
TEST_F(sc68_render_test, a_fade_ends_the_render_in_silence) {
    const struct {
        const char* fade;
        size_t fade_frames;
    } cases[] = {{"0.25", 11025}, {"0.1", 4410}, {"2", 22050}};
    const std::vector<int16_t> expected = engine_render(1, 22050);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("--fade ") + c.fade);
        const run_result r = run(std::string("--fade ") + c.fade + " tune.sc68 out.wav 0.5");
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string wav = test_read_file(work_ + "/out.wav");
        ASSERT_EQ(wav.size(), 44u + 22050u * 4u);
        std::vector<int16_t> got(22050 * 2);
        for (size_t i = 0; i < got.size(); ++i)
            got[i] = static_cast<int16_t>(
                byte_order_get_le16(reinterpret_cast<const uint8_t*>(wav.data()) + 44 + 2 * i));
        EXPECT_EQ(fade_fault(got, expected, c.fade_frames), "");
        std::filesystem::remove(work_ + "/out.wav");
    }
}

TEST_F(sc68_render_test, info_describes_the_image) {
    run_result r = run("--info tune.sc68");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "title: Two tones\n"
                     "tracks: 2 (default 1)\n"
                     "track 1: Left\n"
                     "  author: Tester\n"
                     "  composer: Tester\n"
                     "  replay rate: 50 Hz\n"
                     "  hardware: Amiga/Paula (4)\n"
                     "  length: 100000 frames, 2000000 ms (0:33:20)\n"
                     "  data: " +
                         std::to_string(fixture_tone_size) +
                         " bytes at $8000\n"
                         "track 2: Right\n"
                         "  author: Tester\n"
                         "  composer: Tester\n"
                         "  replay rate: 50 Hz\n"
                         "  hardware: Amiga/Paula (4)\n"
                         "  length: 100000 frames, 2000000 ms (0:33:20)\n"
                         "  data: " +
                         std::to_string(fixture_tone_size) + " bytes at $8000\n");
    EXPECT_EQ(listing(work_), (std::set<std::string>{"tune.sc68", "junk.sc68"}));
}

// The image's texts are anyone's: --info and the engine's messages show their
// control characters escaped, never raw to the terminal.
TEST_F(sc68_render_test, texts_reach_the_terminal_with_their_controls_escaped) {
    sc68_pack_image layout;
    layout.title = "\x1b[2J\x07"
                   "Cleared\xe2\x80\xae"
                   "dlrow"; // U+202E: the rest of the line shown right to left
    sc68_pack_track t;
    t.title = "\x1b]0;retitled\x07";
    t.author = "two\nlines";
    t.composer = "Caf\xc3\xa9";
    t.replay = "\x1b[31mred";
    t.hardware = 4;
    t.data = FIXTURE(tone);
    layout.tracks.push_back(t);
    const std::vector<uint8_t> bytes = sc68_pack_build(layout);
    std::ofstream(work_ + "/odd.sc68", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    run_result r = run("--info odd.sc68");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    EXPECT_NE(r.out.find("title: \\x1b[2J\\x07Cleared\\xe2\\x80\\xaedlrow\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("track 1: \\x1b]0;retitled\\x07\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  author: two\\x0alines\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  composer: Caf\xc3\xa9\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  external replay: \\x1b[31mred\n"), std::string::npos) << r.out;
    r = run("odd.sc68 out.wav 1");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "sc68-render: cannot play track 1 of odd.sc68: its code failed as it started "
                     "(engine: music #0 : external replay \"\\x1b[31mred\" is not supported)\n");
}

// A track whose length is the largest the image can give plays for ever:
// --info says so, and how long the music takes to repeat when it finds that
// by rendering (bounded: twenty minutes of music).
TEST_F(sc68_render_test, info_says_an_endless_track_loops_for_ever) {
    const struct {
        const char* name;
        std::vector<uint8_t> data;
        uint32_t d0, seconds, frames;
        const char* length;
    } cases[] = {
        {"no change after a replay call, TI at its largest", FIXTURE(tone), tone_d0(428, 1, 64),
         0xFFFFFFFFu, 0, "  length: loops for ever, repeating every 1 frames, 20 ms (0:00:00)\n"},
        {"the same with FR", FIXTURE(tone), tone_d0(428, 1, 64), 0, 0xFFFFFFFFu,
         "  length: loops for ever, repeating every 1 frames, 20 ms (0:00:00)\n"},
        {"a count that never repeats", FIXTURE(counter), 300, 0xFFFFFFFFu, 0,
         "  length: loops for ever (no repeat found in its first 20 minutes)\n"},
        {"a long track that ends", FIXTURE(tone), tone_d0(428, 1, 64), 0xFFFFFFFEu, 0,
         "  length: 214748264 frames, 4294965296 ms (1193:02:45)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sc68_pack_image layout;
        sc68_pack_track t;
        t.hardware = 4;
        t.d0_given = true;
        t.d0 = c.d0;
        t.seconds = c.seconds;
        t.frames = c.frames;
        t.data = c.data;
        layout.tracks.push_back(t);
        const std::vector<uint8_t> bytes = sc68_pack_build(layout);
        std::ofstream(work_ + "/endless.sc68", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        run_result r = run("--info endless.sc68");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(c.length), std::string::npos) << r.out;
    }
}

// What each endless track's length line says after a search: the frames
// searched when the search's time ran out, 0 when it found the repeat, -1
// when no time was left for the track.
std::vector<long> searched_frames(const std::string& out) {
    std::vector<long> frames;
    std::istringstream lines(out);
    const std::string ran_out = "  length: loops for ever (no repeat found in the first ";
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  length: ", 0) != 0) continue;
        if (line.rfind(ran_out, 0) == 0) {
            EXPECT_NE(line.find(": the search's time ran out)"), std::string::npos) << line;
            frames.push_back(std::stol(line.substr(ran_out.size())));
        } else if (line == "  length: loops for ever (no repeat looked for: the search's time was "
                           "all spent on other tracks)") {
            frames.push_back(-1);
        } else {
            EXPECT_NE(line.find("repeating every"), std::string::npos) << line;
            frames.push_back(0);
        }
    }
    return frames;
}

void write_image(const std::string& path, const sc68_pack_image& layout) {
    const std::vector<uint8_t> bytes = sc68_pack_build(layout);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

sc68_pack_track endless_count(uint32_t rate = 50) {
    sc68_pack_track t;
    t.hardware = 4;
    t.d0_given = true;
    t.d0 = 300;
    t.seconds = 0xFFFFFFFFu;
    t.rate = rate;
    t.data = FIXTURE(counter);
    return t;
}

// --info's search for the repeats keeps to one budget for the whole image,
// however many endless tracks it holds: the default track first with the
// most of it, the others with what is left, and where nothing was left the
// line says so. Here 69 tracks whose state never repeats, with a small
// budget (1/20 of the default): the first is searched furthest, some of the
// others a little (each at least a hundredth of the budget), the rest not at
// all. Each searched frame of these tracks costs more than 1,400 of the
// budget's units (a call, and 160 output frames mixed at --info's 8,000 Hz),
// so the frames searched in all stay under 5 * 10^7 / 1,400.
TEST_F(sc68_render_test, info_looks_for_repeats_within_one_budget_for_all_tracks) {
    sc68_pack_image layout;
    for (int i = 0; i < 69; ++i) layout.tracks.push_back(endless_count());
    write_image(work_ + "/many.sc68", layout);
    run_result r = run("--info --search 0.05 many.sc68");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<long> frames = searched_frames(r.out);
    ASSERT_EQ(frames.size(), 69u) << r.out;
    long all = 0, others = 0;
    size_t searched = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i] < 0) continue;
        EXPECT_GT(frames[i], 0) << "track " << i + 1;
        EXPECT_EQ(searched, i) << "a track searched after one left out";
        ++searched;
        all += frames[i];
        if (i > 0) others += frames[i];
    }
    EXPECT_GT(frames[0], 2 * others);
    EXPECT_GT(searched, 1u);
    EXPECT_LT(searched, 69u);
    EXPECT_LT(all, 50'000'000 / 1400);

    // The default track goes first, wherever it is.
    layout.tracks.resize(3);
    layout.default_given = true;
    layout.default_track = 1; // track 2
    write_image(work_ + "/three.sc68", layout);
    r = run("--info --search 0.002 three.sc68");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<long> three = searched_frames(r.out);
    ASSERT_EQ(three.size(), 3u) << r.out;
    EXPECT_GT(three[1], three[0]);
    EXPECT_GT(three[1], three[2]);

    // And with no time for it, no search.
    r = run("--info --search 0 three.sc68");
    EXPECT_EQ(r.status, 0) << r.err;
    std::string none;
    for (int i = 0; i < 3; ++i)
        none += "  length: loops for ever (no repeat looked for, as --search 0 asks)\n";
    std::string lengths;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("  length: ", 0) == 0) lengths += line + "\n";
    EXPECT_EQ(lengths, none);
}

// The repeat is told in replay frames and in time as the music plays (at
// most one replay call an output frame of 44,100 Hz): the main tune's after
// two rounds of its song, as ever; at replay rates of 8,000, 1,000,000 and
// 3,579,139 (RAM changing near its end) a search that runs out says how far
// it came.
TEST_F(sc68_render_test, info_tells_the_repeat_or_how_far_it_looked) {
    std::ofstream(work_ + "/main.sc68", std::ios::binary)
        .write(reinterpret_cast<const char*>(main_tune_image),
               static_cast<std::streamsize>(main_tune_image_length));
    run_result r = run("--info main.sc68");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("  length: loops for ever, repeating every 9984 frames, 199680 ms "
                         "(0:03:19)\n"),
              std::string::npos)
        << r.out;

    // addq.l #1,$7fff0 every replay call: a count that never repeats.
    const std::vector<uint8_t> code = {0x4E, 0x75, 0x4E, 0x71, 0x4E, 0x71, 0x4E, 0x71,
                                       0x52, 0xB9, 0x00, 0x07, 0xFF, 0xF0, 0x4E, 0x75};
    for (uint32_t rate : {8000u, 1000000u, 3579139u}) {
        SCOPED_TRACE(rate);
        sc68_pack_image layout;
        sc68_pack_track t = endless_count(rate);
        t.data = code;
        layout.tracks.push_back(t);
        write_image(work_ + "/fast.sc68", layout);
        r = run("--info --search 0.01 fast.sc68");
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<long> frames = searched_frames(r.out);
        ASSERT_EQ(frames.size(), 1u) << r.out;
        ASSERT_GT(frames[0], 0) << r.out;
        const long played = rate < 44100 ? rate : 44100;
        const long ms = frames[0] * 1000 / played;
        EXPECT_NE(r.out.find("first " + std::to_string(frames[0]) + " frames, " +
                             std::to_string(ms) + " ms ("),
                  std::string::npos)
            << r.out;
    }
}

// Texts of any length are shown whole (the terminal wraps them).
TEST_F(sc68_render_test, info_shows_long_texts_whole) {
    const std::string title(1000, 'T'), author(300, 'a');
    sc68_pack_image layout;
    layout.title = title;
    sc68_pack_track t;
    t.title = title;
    t.author = author;
    t.hardware = 4;
    t.frames = 50;
    t.data = FIXTURE(tone);
    layout.tracks.push_back(t);
    const std::vector<uint8_t> bytes = sc68_pack_build(layout);
    std::ofstream(work_ + "/long.sc68", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    run_result r = run("--info long.sc68");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("title: " + title + "\n", 0), 0u);
    EXPECT_NE(r.out.find("track 1: " + title + "\n"), std::string::npos);
    EXPECT_NE(r.out.find("  author: " + author + "\n"), std::string::npos);
    EXPECT_NE(r.out.find("  composer: " + author + "\n"), std::string::npos);
}

} // namespace
