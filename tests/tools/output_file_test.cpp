// The tools' output file: a new or regular OUT written as OUT.part and
// renamed over it when complete; a device or a FIFO written in place, never
// replaced; a symbolic link followed, so the link stays and its target gets
// the bytes; a folder refused with the reason.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "output_file.h"
#include "test_program.h"

namespace fs = std::filesystem;

namespace {

const cli_tool tool = {.name = "writer", .synopsis = "OUT", .summary = "test"};

class output_file_test : public ::testing::Test {
  protected:
    void SetUp() override {
        work = test_scratch_directory("output-file-test");
        ASSERT_FALSE(work.empty());
    }
    void TearDown() override { fs::remove_all(work); }
    fs::path work;
};

const char payload[] = "RIFF and the rest";

// Opens, writes the payload and finishes; the stream is also checked to be
// where `expect_written` says, before anything has been renamed.
void write_payload(const fs::path& out, const fs::path& expect_written) {
    output_file file;
    ASSERT_TRUE(output_file_open(tool, out.c_str(), &file));
    EXPECT_EQ(file.written, expect_written.string());
    EXPECT_EQ(fs::exists(fs::symlink_status(expect_written)), true);
    ASSERT_EQ(fwrite(payload, 1, sizeof payload - 1, file.stream), sizeof payload - 1);
    EXPECT_TRUE(output_file_finish(tool, &file));
}

TEST_F(output_file_test, regular_files_and_links_to_them_get_a_part_file_renamed_over_the_end) {
    const struct {
        const char* name;
        const char* existing;  // what OUT's end holds first; null for no file
        const char* link_to;   // OUT is a link to this (relative to work); null for none
        const char* second;    // a second link in the chain, from link_to to this
        const char* final_end; // where the bytes must end up
    } cases[] = {
        {"a new file", nullptr, nullptr, nullptr, "out.wav"},
        {"a regular file", "old", nullptr, nullptr, "out.wav"},
        {"a link to a regular file", "old", "real/target.wav", nullptr, "real/target.wav"},
        {"a link to nothing yet", nullptr, "real/new.wav", nullptr, "real/new.wav"},
        {"a chain of links", "old", "real/middle.wav", "end.wav", "real/end.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(work);
        fs::create_directories(work / "real");
        const fs::path out = work / "out.wav";
        const fs::path end = work / c.final_end;
        if (c.link_to != nullptr) fs::create_symlink(c.link_to, out);
        if (c.second != nullptr) fs::create_symlink(c.second, work / c.link_to);
        if (c.existing != nullptr) std::ofstream(end) << c.existing;
        write_payload(out, end.string() + ".part");
        EXPECT_EQ(test_read_file(end), payload);
        EXPECT_FALSE(fs::exists(end.string() + ".part"));
        EXPECT_FALSE(fs::exists(out.string() + ".part"));
        EXPECT_EQ(fs::is_symlink(out), c.link_to != nullptr);
        if (c.second != nullptr) {
            EXPECT_TRUE(fs::is_symlink(work / c.link_to));
        }
    }
}

// OUT.part is the tool's own name. What is found there (a part file a killed
// run left, a link someone planted, pointing at a file or at nothing) is
// taken away, never written through: the link's target keeps its bytes and
// no file appears where a dangling link pointed.
TEST_F(output_file_test, what_lies_at_the_part_name_is_replaced_never_followed) {
    const struct {
        const char* name;
        bool link;          // a link at OUT.part, else a regular file there
        const char* target; // the link's target (relative to work); null for none
    } cases[] = {
        {"a part file left behind", false, nullptr},
        {"a link to a file", true, "victim"},
        {"a link to nothing", true, "would-be-made"},
        {"a link to a link to a file", true, "hop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(work);
        fs::create_directories(work);
        std::ofstream(work / "victim") << "precious";
        fs::create_symlink("victim", work / "hop");
        const fs::path out = work / "out.wav", part = work / "out.wav.part";
        if (c.link)
            fs::create_symlink(c.target, part);
        else
            std::ofstream(part) << "stale";
        write_payload(out, part);
        EXPECT_EQ(test_read_file(out), payload);
        EXPECT_FALSE(fs::exists(fs::symlink_status(part)));
        EXPECT_EQ(test_read_file(work / "victim"), "precious");
        EXPECT_FALSE(fs::exists(fs::symlink_status(work / "would-be-made")));
    }
}

// A FIFO named as OUT (a player reading it) gets the bytes and stays a FIFO.
TEST_F(output_file_test, a_fifo_is_written_in_place) {
    const fs::path fifo = work / "out.wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string heard;
    std::thread reader([&] { heard = test_read_file(fifo); });
    write_payload(fifo, fifo);
    reader.join();
    EXPECT_EQ(heard, payload);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(fs::directory_iterator(work)->path(), fifo); // nothing beside it
}

// A link to a device (as /dev/null, the commonest OUT that is no file) is
// followed and the device written; neither it nor the link is replaced. The
// check that nothing would be renamed comes before anything is written, so
// that a fault here cannot replace the machine's /dev/null.
TEST_F(output_file_test, a_link_to_a_device_writes_the_device) {
    const fs::path out = work / "out.wav";
    fs::create_symlink("/dev/null", out);
    output_file file;
    ASSERT_TRUE(output_file_open(tool, out.c_str(), &file));
    if (!file.target.empty()) {
        output_file_abandon(&file);
        FAIL() << "it would rename " << file.written << " over " << file.target;
    }
    EXPECT_EQ(file.written, out.string());
    ASSERT_EQ(fwrite(payload, 1, sizeof payload - 1, file.stream), sizeof payload - 1);
    EXPECT_TRUE(output_file_finish(tool, &file));
    EXPECT_TRUE(fs::is_symlink(out));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_FALSE(fs::exists("/dev/null.part"));
}

TEST_F(output_file_test, what_cannot_be_written_is_named_with_the_reason) {
    fs::create_directories(work / "folder");
    const struct {
        const char* name;
        std::string out;
        std::string message;
    } cases[] = {
        {"a folder", (work / "folder").string(),
         "writer: cannot write " + (work / "folder").string() + ": Is a directory\n"},
        {"a missing folder", (work / "none/out.wav").string(),
         "writer: cannot create " + (work / "none/out.wav.part").string() +
             ": No such file or directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        output_file file;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(output_file_open(tool, c.out.c_str(), &file));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(file.stream, nullptr);
        EXPECT_FALSE(output_file_interrupted());
    }
}

// Another program may write the file by its path: closed and handed over,
// the part file is still renamed, or taken away.
TEST_F(output_file_test, a_file_another_program_writes_is_renamed_or_taken_away) {
    for (bool complete : {true, false}) {
        SCOPED_TRACE(complete);
        const fs::path out = work / "out.mkv";
        output_file file;
        ASSERT_TRUE(output_file_open(tool, out.c_str(), &file));
        fclose(file.stream);
        file.stream = nullptr;
        std::ofstream(file.written) << payload; // as the child would
        if (complete) {
            EXPECT_TRUE(output_file_finish(tool, &file));
            EXPECT_EQ(test_read_file(out), payload);
        } else {
            output_file_abandon(&file);
            EXPECT_FALSE(fs::exists(out));
        }
        EXPECT_FALSE(fs::exists(file.written));
        fs::remove(out);
    }
}

// Abandoned, a part file goes; a FIFO written in place stays.
TEST_F(output_file_test, abandoning_removes_only_the_part_file) {
    const fs::path out = work / "out.wav";
    std::ofstream(out) << "the good old one";
    output_file file;
    ASSERT_TRUE(output_file_open(tool, out.c_str(), &file));
    fputs("half", file.stream);
    output_file_abandon(&file);
    EXPECT_EQ(test_read_file(out), "the good old one");
    EXPECT_FALSE(fs::exists(out.string() + ".part"));

    const fs::path fifo = work / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::thread reader([&] { test_read_file(fifo); });
    ASSERT_TRUE(output_file_open(tool, fifo.c_str(), &file));
    output_file_abandon(&file);
    reader.join();
    EXPECT_TRUE(fs::is_fifo(fifo));
}

} // namespace
