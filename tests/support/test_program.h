// Runs a program of this build as a test would from a shell, on Linux and on
// Windows: its standard output and error are captured, its exit status read.
// And the files and folders such tests need: a scratch folder, a file's bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct test_program_result {
    int status; // the exit status; -1 when it could not be run or did not exit
    std::string out;
    std::string err;
};

// `arguments` is a command line of words without quotes or spaces inside
// them. `directory` is where it runs; empty for this process's own.
test_program_result test_run_program(const std::string& program, const std::string& arguments,
                                     const std::string& directory = "");

// A new empty folder under the system's temporary folder, named from `stem`;
// empty when none can be made.
std::string test_scratch_directory(const std::string& stem);

// The whole of a file, byte for byte; empty when it cannot be read (and then
// `*opened` false, where given).
std::string test_read_file(const std::filesystem::path& path, bool* opened = nullptr);
// The same as bytes, for comparing with a buffer.
std::vector<uint8_t> test_read_bytes(const std::filesystem::path& path);
