// sc68-render as a program: arguments, exit statuses, the engine's texts on
// standard error, the WAV it writes, --info, and nothing written elsewhere.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/api68.h"
#include "engine/byte_order.h"
#include "fixtures.h"
#include "sc68_pack.h"

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::set<std::string> listing(const std::string& dir) {
    std::set<std::string> names;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            names.insert(e->d_name);
    closedir(d);
    return names;
}

struct run_result {
    int status;
    std::string out, err;
};

class sc68_render_test : public ::testing::Test {
  protected:
    void SetUp() override {
        char work[] = "/tmp/sc68-render-work-XXXXXX";
        char capture[] = "/tmp/sc68-render-capture-XXXXXX";
        ASSERT_NE(mkdtemp(work), nullptr);
        ASSERT_NE(mkdtemp(capture), nullptr);
        work_ = work;
        capture_ = capture;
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
        std::string command = "rm -rf '" + work_ + "' '" + capture_ + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }
    run_result run(const std::string& arguments) {
        std::string command = "cd '" + work_ + "' && '" SC68_RENDER_PATH "' " + arguments + " >'" +
                              capture_ + "/out' 2>'" + capture_ + "/err'";
        int raw = system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(capture_ + "/out"),
                slurp(capture_ + "/err")};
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
    std::string work_, capture_;
    std::vector<uint8_t> image_;
};

TEST_F(sc68_render_test, bad_arguments_give_the_usage) {
    const char* cases[] = {"",
                           "tune.sc68",
                           "tune.sc68 out.wav",
                           "--info",
                           "--info tune.sc68 extra",
                           "tune.sc68 out.wav abc",
                           "tune.sc68 out.wav 0",
                           "tune.sc68 out.wav -1",
                           "tune.sc68 out.wav 1e9",
                           "tune.sc68 out.wav 1 --track",
                           "tune.sc68 out.wav 1 --track 0",
                           "tune.sc68 out.wav 1 --track x",
                           "tune.sc68 out.wav 1 --loud",
                           "tune.sc68 out.wav 1 more"};
    for (const char* arguments : cases) {
        run_result r = run(arguments);
        EXPECT_EQ(r.status, 2) << arguments;
        EXPECT_EQ(r.err.rfind("usage: sc68-render IMAGE OUT.wav SECONDS [--track N]\n", 0), 0u)
            << arguments;
        EXPECT_EQ(listing(work_), (std::set<std::string>{"tune.sc68", "junk.sc68"})) << arguments;
    }
}

TEST_F(sc68_render_test, rejected_images_give_the_engines_texts) {
    run_result r = run("junk.sc68 out.wav 1");
    EXPECT_EQ(r.status, 1);
    std::istringstream lines(r.err);
    std::string first, second, extra;
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_EQ(first, "Not SC68 file : Missing ID");
    EXPECT_EQ(second.rfind("SC68file_load(mem://", 0), 0u) << second;
    EXPECT_NE(second.find(") : Failed (read header)"), std::string::npos) << second;
    EXPECT_FALSE(std::getline(lines, extra));
    EXPECT_EQ(run("--info junk.sc68").status, 1);
    EXPECT_EQ(run("missing.sc68 out.wav 1").status, 1);

    r = run("tune.sc68 out.wav 1 --track 3");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "api68_play() : track #3 out of range (1 to 2)\n");
    EXPECT_EQ(listing(work_), (std::set<std::string>{"tune.sc68", "junk.sc68"}));
}

TEST_F(sc68_render_test, writes_the_engines_samples_as_wav) {
    for (int track : {1, 2}) {
        SCOPED_TRACE(track);
        run_result r = run("tune.sc68 out.wav 0.5" + std::string(track == 2 ? " --track 2" : ""));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(listing(work_), (std::set<std::string>{"tune.sc68", "junk.sc68", "out.wav"}));
        std::string wav = slurp(work_ + "/out.wav");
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
        unlink((work_ + "/out.wav").c_str());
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

} // namespace
