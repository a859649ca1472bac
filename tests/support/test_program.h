// Runs a program of this build as a test would from a shell, on Linux and on
// Windows: its standard output and error are captured, its exit status read.
#pragma once

#include <string>

struct test_program_result {
    int status; // the exit status; -1 when it could not be run or did not exit
    std::string out;
    std::string err;
};

// `arguments` is a command line of words without quotes or spaces inside
// them. `directory` is where it runs; empty for this process's own.
test_program_result test_run_program(const std::string& program, const std::string& arguments,
                                     const std::string& directory = "");

// A new empty folder under the system's temporary folder, named from `stem`.
std::string test_scratch_directory(const std::string& stem);
