/*
 * Starts a program as a child process, waits for it, and hands back its exit status with what it
 * wrote to its two output streams. Each run gets a scratch folder of its own: the platform's
 * run_captured sends the streams to two files there, which are read back only once it has
 * returned, and then the folder is removed. Trouble in starting or waiting travels separately, as
 * a failure text that ends up behind the captured errors.
 */
#include "test_program.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;

namespace {

// What a program printed, read as text: Windows' C library ends its lines
// with CR LF, which reads back as LF as it would on Linux.
std::string slurp_text(const fs::path& path) {
    std::string text = test_read_file(path);
#ifdef _WIN32
    // After an erase, `at` stands on the LF, so each line end loses one CR: "a\r\r\nb" becomes
    // "a\r\nb", and a CR without an LF stays.
    for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) text.erase(at, 1);
#endif
    return text;
}

#ifdef _WIN32
// What could not be done, for the test's message: a status of -1 alone says
// nothing about why.
std::string last_error_text(const std::string& what) {
    const DWORD error = GetLastError();
    return what + " failed with Windows error " + std::to_string(error);
}

// No shell: cmd.exe's quoting rules would be one more thing to get wrong.
int run_captured(const std::string& program, const std::string& arguments,
                 const std::string& directory, const fs::path& out, const fs::path& err,
                 std::string* failure) {
    // The child can write to the capture files only because their handles are inheritable and
    // CreateProcessA is told to pass such handles on.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE out_file = CreateFileA(out.string().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE err_file = CreateFileA(err.string().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    int status = -1;
    if (out_file == INVALID_HANDLE_VALUE || err_file == INVALID_HANDLE_VALUE) {
        *failure = last_error_text("creating the capture files in " + out.parent_path().string());
    } else {
        STARTUPINFOA start = {};
        start.cb = sizeof start;
        start.dwFlags = STARTF_USESTDHANDLES;
        start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        start.hStdOutput = out_file;
        start.hStdError = err_file;
        // CreateProcessA may write into its command line, hence a string of our own, not a
        // constant. The quotes keep a program path with spaces one word.
        std::string command = "\"" + program + "\"" + (arguments.empty() ? "" : " " + arguments);
        PROCESS_INFORMATION process = {};
        // Under Wine on a loaded machine a start now and then fails on its
        // own, which says nothing about the program: try it a few times.
        bool started = false;
        for (int attempt = 0; attempt < 3 && !started; ++attempt) {
            started =
                CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                               directory.empty() ? nullptr : directory.c_str(), &start, &process);
            if (!started) {
                *failure = last_error_text("starting " + command);
                Sleep(200);
            }
        }
        if (started) {
            // An earlier attempt may have left its error here, which would otherwise be reported
            // for a run that worked.
            failure->clear();
            DWORD code = 0;
            if (WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                GetExitCodeProcess(process.hProcess, &code))
                status = int(code);
            else
                *failure = last_error_text("waiting for the program");
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
    }
    // Also reached when just one of the two files could be created.
    if (out_file != INVALID_HANDLE_VALUE) CloseHandle(out_file);
    if (err_file != INVALID_HANDLE_VALUE) CloseHandle(err_file);
    return status;
}
#else
int run_captured(const std::string& program, const std::string& arguments,
                 const std::string& directory, const fs::path& out, const fs::path& err,
                 std::string* failure) {
    std::string command;
    // If the cd fails, && skips the program, and the status is the shell's nonzero one.
    if (!directory.empty()) command = "cd '" + directory + "' && ";
    command +=
        "'" + program + "' " + arguments + " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    if (raw == -1)
        *failure = "the shell could not be started";
    else if (!WIFEXITED(raw))
        *failure = "the program did not exit by itself";
    // The raw value is a wait status, not the exit code: on Linux an exit with 3 arrives as 768.
    return raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}
#endif

} // namespace

test_program_result test_run_program(const std::string& program, const std::string& arguments,
                                     const std::string& directory) {
    const fs::path capture = test_scratch_directory("test-program-capture");
    if (capture.empty()) return {-1, "", "no scratch folder for the program's output"};
    const fs::path out = capture / "out", err = capture / "err";
    std::string failure;
    const int status = run_captured(program, arguments, directory, out, err, &failure);
    // A capture file that was never created reads as empty text.
    test_program_result result = {status, slurp_text(out), slurp_text(err)};
    // A run that went wrong before the program could say anything says why.
    if (!failure.empty()) result.err += "(" + failure + ")\n";
    // With an error code given, a failed removal does not throw and the result still gets back.
    std::error_code ignored;
    fs::remove_all(capture, ignored);
    return result;
}

std::string test_scratch_directory(const std::string& stem) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (;;) {
        const fs::path path = fs::temp_directory_path() / (stem + "-" + std::to_string(random()));
        std::error_code error;
        // False without an error means the folder already exists, perhaps another run's, so the
        // next random name is tried.
        if (fs::create_directory(path, error)) return path.string();
        if (error) return "";
    }
}

std::string test_read_file(const fs::path& path, bool* opened) {
    std::ifstream in(path, std::ios::binary);
    // Taken before reading, so an empty file still counts as opened.
    if (opened) *opened = bool(in);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<uint8_t> test_read_bytes(const fs::path& path) {
    const std::string bytes = test_read_file(path);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
