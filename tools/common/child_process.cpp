/*
 * Runs another program as a child process that is fed through a pipe on its standard input, with
 * its standard output discarded and its standard error written to a new file. It holds two
 * versions of the same functions, one for Windows and one for POSIX systems. A successful
 * child_start fills in the child_process with the process and the writing end of the pipe, the
 * state the other functions share. The caller then writes or lends data, and ends with child_wait
 * or child_kill, both of which close the pipe and release the process. The first two functions
 * stand apart: one finds a program on PATH, the other takes the last lines of a text file.
 */
#include "child_process.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace fs = std::filesystem;

// Tries the folders of PATH in order and returns the first match, or an empty string when PATH is
// unset or no folder has the file.
std::string child_find_on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return "";
#ifdef _WIN32
    const char separator = ';';
    const std::string file = fs::path(name).has_extension() ? name : name + ".exe";
#else
    const char separator = ':';
    const std::string& file = name;
#endif
    std::string folders = path;
    size_t from = 0;
    for (;;) {
        const size_t to = folders.find(separator, from);
        // An empty entry means the current folder, so "/a::/b" is searched as "/a", "." and "/b".
        std::string folder = folders.substr(from, to == std::string::npos ? to : to - from);
        if (folder.empty()) folder.push_back('.'); // = "." trips GCC 12's -Wrestrict at -O3
        const fs::path candidate = fs::path(folder) / file;
        // With an error code passed in, a folder that cannot be read counts as no match instead of
        // throwing.
        std::error_code error;
        if (fs::is_regular_file(candidate, error)) {
#ifdef _WIN32
            return candidate.string();
#else
            if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
#endif
        }
        if (to == std::string::npos) return "";
        from = to + 1;
    }
}

// Line ends at the tail are dropped first, so that they do not count as lines. A file that cannot
// be opened gives an empty string.
std::string child_last_lines(const std::string& path, int lines) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (lines <= 0) return "";
    // Back from the end past `lines` line ends; all of it when it has fewer.
    size_t end = text.size();
    for (int n = 0; n < lines; ++n) {
        // With "a\nb\nc" and two lines, end goes from 5 to 3 and then to 1, and the result is
        // "b\nc". The test for 0 matters when the text starts with a line end: end - 1 would wrap
        // round and the search would begin again from the back.
        end = end == 0 ? std::string::npos : text.rfind('\n', end - 1);
        if (end == std::string::npos) return text;
    }
    return text.substr(end + 1);
}

#ifdef _WIN32

namespace {

// One argument as the C runtime's command-line parser reads it back.
std::string quoted(const std::string& arg) {
    // An empty argument needs the quotes, or it would vanish from the command line. Backslashes
    // alone need none, since they are special only before a quote.
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
    std::string out = "\"";
    // Backslashes are held back until the next character is known. Before a quote they are doubled
    // and one more escapes the quote, so one backslash and a quote become three backslashes and a
    // quote; before anything else they go out unchanged.
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"')
            out.append(backslashes * 2 + 1, '\\');
        else
            out.append(backslashes, '\\');
        backslashes = 0;
        out.push_back(c);
    }
    // Backslashes at the end would otherwise escape the closing quote, as in a folder name with a
    // space that ends in a backslash.
    out.append(backslashes * 2, '\\');
    out.push_back('"');
    return out;
}

// Must be called straight after the call that failed, before another one can replace the last
// error.
std::string last_error_text() {
    char text[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   GetLastError(), 0, text, sizeof text, nullptr);
    std::string s = text;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == '.')) s.pop_back();
    return s;
}

} // namespace

// The last parameter is ignored on Windows. The child is filled in only on success; on failure the
// handles opened here are closed and why holds the reason.
bool child_start(const std::string& program, const std::vector<std::string>& args,
                 const std::string& error_path, child_process* child, std::string* why, int) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherit, 1 << 20)) {
        *why = last_error_text();
        return false;
    }
    // CreatePipe made both ends inheritable. If the child inherited the writing end too, it would
    // hold its own input open and never see the end of it.
    SetHandleInformation(write_end, HANDLE_FLAG_INHERIT, 0);
    HANDLE error_file = CreateFileA(error_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (error_file == INVALID_HANDLE_VALUE) {
        *why = error_path + ": " + last_error_text();
        CloseHandle(read_end);
        CloseHandle(write_end);
        return false;
    }
    HANDLE nothing = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    std::string command = quoted(program);
    // Appended in two steps: " " + quoted(a) trips GCC 12's -Wrestrict at -O3.
    for (const std::string& a : args) command.append(" ").append(quoted(a));
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = read_end;
    startup.hStdOutput = nothing;
    startup.hStdError = error_file;
    PROCESS_INFORMATION info = {};
    const BOOL started = CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &info);
    // Read before the handles are closed, since those calls could change the last error.
    if (!started) *why = last_error_text();
    // The child has its own copy by now. With this one left open, writing to a child that has
    // ended would not fail.
    CloseHandle(read_end);
    CloseHandle(error_file);
    if (nothing != INVALID_HANDLE_VALUE) CloseHandle(nothing);
    if (!started) {
        CloseHandle(write_end);
        return false;
    }
    CloseHandle(info.hThread);
    child->id = reinterpret_cast<intptr_t>(info.hProcess);
    child->input = reinterpret_cast<intptr_t>(write_end);
    child->input_open = true;
    return true;
}

bool child_write(child_process* child, const void* data, size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        DWORD wrote = 0;
        // WriteFile takes a 32-bit count, so larger data goes in pieces of at most 1 GiB.
        const DWORD chunk = size > (1u << 30) ? (1u << 30) : DWORD(size);
        if (!WriteFile(reinterpret_cast<HANDLE>(child->input), at, chunk, &wrote, nullptr)) {
            // Every failure is reported as a broken pipe, so that callers can test errno as they
            // do on POSIX.
            errno = EPIPE;
            return false;
        }
        at += wrote;
        size -= wrote;
    }
    return true;
}

bool child_lend(child_process* child, const void* data, size_t size) {
    return child_write(child, data, size);
}

size_t child_pipe_bytes(const child_process*) {
    return 0;
}

void child_close_input(child_process* child) {
    if (!child->input_open) return;
    CloseHandle(reinterpret_cast<HANDLE>(child->input));
    child->input_open = false;
}

// The input is closed first, because a child that reads to the end of its input would otherwise
// never exit. An id of 0 marks a child already waited for, and gives -1.
int child_wait(child_process* child, std::string* how) {
    child_close_input(child);
    if (child->id == 0) return -1;
    HANDLE process = reinterpret_cast<HANDLE>(child->id);
    WaitForSingleObject(process, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    child->id = 0;
    if (how != nullptr) {
        char text[64];
        // The system's own ends (an access violation, a stack overflow) are
        // status codes with the top bits set, read in hexadecimal.
        if (code >= 0xC0000000u)
            std::snprintf(text, sizeof text, "crashed (status 0x%08lX)",
                          static_cast<unsigned long>(code));
        else
            std::snprintf(text, sizeof text, "exited with status %lu",
                          static_cast<unsigned long>(code));
        *how = text;
    }
    // A crash status comes out negative: 0xC0000005 becomes -1073741819.
    return int(code);
}

void child_kill(child_process* child) {
    if (child->id != 0) TerminateProcess(reinterpret_cast<HANDLE>(child->id), 1);
    child_wait(child);
}

#else

bool child_start(const std::string& program, const std::vector<std::string>& args,
                 const std::string& error_path, child_process* child, std::string* why,
                 int output) {
    // O_EXCL makes this fail if the path already exists, so an earlier file is never overwritten.
    const int error_file =
        open(error_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (error_file < 0) {
        *why = error_path + ": " + std::strerror(errno);
        return false;
    }
    // Above the descriptors the actions below set, so that none is taken
    // for another (and a dup2 onto itself would leave it closed on exec).
    const int output_copy = output >= 0 ? fcntl(output, F_DUPFD_CLOEXEC, 10) : -1;
    int ends[2];
    // The tool's end is closed on exec, so that the child sees the end of
    // its input when the tool closes it.
    if ((output >= 0 && output_copy < 0) || pipe2(ends, O_CLOEXEC) != 0) {
        *why = std::strerror(errno);
        close(error_file);
        if (output_copy >= 0) close(output_copy);
        return false;
    }
#ifdef __linux__
    // A pipe of a megabyte (the most an unprivileged process may ask for,
    // by default) rather than 64 KB: a large frame then goes in one or two
    // turns of writer and reader instead of ten. Without it, 64 KB works.
    fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
#endif
    // These run in the child, in this order. A descriptor made by dup2 does not carry
    // close-on-exec, so 0, 2 and 3 stay open in the program while the originals close.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, error_file, 2);
    if (output_copy >= 0) posix_spawn_file_actions_adddup2(&actions, output_copy, 3);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The child starts with the default dispositions: the tool's own
    // handlers and ignored signals are not its business.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Without this flag the signal set above would be ignored.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    // The error number is the return value rather than errno. The program is taken as a path, with
    // no search of PATH.
    const int error =
        posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // Only the child may hold the reading end. If it stayed open here, a write after the child's
    // death would fill the pipe and block instead of failing with EPIPE.
    close(ends[0]);
    close(error_file);
    if (output_copy >= 0) close(output_copy);
    if (error != 0) {
        close(ends[1]);
        *why = std::strerror(error);
        return false;
    }
    child->id = pid;
    child->input = ends[1];
    child->input_open = true;
    return true;
}

// One write may take only part of the data, hence the loop. When it returns false, some of the
// data may already have gone.
bool child_write(child_process* child, const void* data, size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t wrote = write(int(child->input), at, size);
        if (wrote < 0) return false; // EPIPE (SIGPIPE ignored), EINTR on an interrupt
        at += wrote;
        size -= size_t(wrote);
    }
    return true;
}

// On Linux the pipe refers to the caller's own pages instead of a copy, so the data must stay
// unchanged until the child has read it. Elsewhere this is a plain write.
bool child_lend(child_process* child, const void* data, size_t size) {
#ifdef __linux__
    iovec piece = {const_cast<void*>(data), size};
    while (piece.iov_len > 0) {
        const ssize_t lent = vmsplice(int(child->input), &piece, 1, 0);
        if (lent < 0) return false; // EPIPE (SIGPIPE ignored), EINTR on an interrupt
        piece.iov_base = static_cast<char*>(piece.iov_base) + lent;
        piece.iov_len -= size_t(lent);
    }
    return true;
#else
    return child_write(child, data, size);
#endif
}

// The pipe's capacity, which bounds how much lent data can still be waiting: once this many
// further bytes have gone in, the earlier ones have been read out. It is 0 when the size is
// unknown or child_lend copies.
size_t child_pipe_bytes(const child_process* child) {
#ifdef __linux__
    const int bytes = fcntl(int(child->input), F_GETPIPE_SZ);
    return bytes > 0 ? size_t(bytes) : 0;
#else
    (void)child;
    return 0;
#endif
}

// A repeated call does nothing. A second close could hit an unrelated file that had been given the
// same number.
void child_close_input(child_process* child) {
    if (!child->input_open) return;
    close(int(child->input));
    child->input_open = false;
}

namespace {

// A signal's name as a user reads it in kill(1) and in the shell's messages.
std::string signal_name(int sig) {
    static const struct {
        int number;
        const char* name;
    } names[] = {{SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"},
                 {SIGILL, "SIGILL"},   {SIGTRAP, "SIGTRAP"}, {SIGABRT, "SIGABRT"},
                 {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},   {SIGKILL, "SIGKILL"},
                 {SIGUSR1, "SIGUSR1"}, {SIGSEGV, "SIGSEGV"}, {SIGUSR2, "SIGUSR2"},
                 {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"},
                 {SIGXCPU, "SIGXCPU"}, {SIGXFSZ, "SIGXFSZ"}, {SIGSYS, "SIGSYS"}};
    for (const auto& n : names)
        if (n.number == sig) return n.name;
    return "signal " + std::to_string(sig);
}

// The signals that end a program for a fault of its own, rather than at
// someone's request.
bool is_crash(int sig) {
    return sig == SIGSEGV || sig == SIGBUS || sig == SIGILL || sig == SIGFPE || sig == SIGABRT ||
           sig == SIGSYS || sig == SIGTRAP;
}

} // namespace

// Returns the exit status, or -1 when a signal ended the child or it was already waited for.
int child_wait(child_process* child, std::string* how) {
    child_close_input(child);
    if (child->id == 0) return -1;
    int raw = 0;
    // A signal caught by the tool can interrupt the wait, which is then taken up again.
    while (waitpid(pid_t(child->id), &raw, 0) < 0 && errno == EINTR) {
    }
    // The system may give the number to another process from now on, so a later child_kill must
    // not signal it.
    child->id = 0;
    if (how != nullptr) {
        if (WIFEXITED(raw)) {
            *how = "exited with status " + std::to_string(WEXITSTATUS(raw));
        } else if (WIFSIGNALED(raw)) {
            // A typical text is "crashed with SIGSEGV (Segmentation fault, core dumped)", or "was
            // ended by SIGKILL (Killed)".
            const int sig = WTERMSIG(raw);
            *how = std::string(is_crash(sig) ? "crashed with " : "was ended by ") +
                   signal_name(sig) + " (" + strsignal(sig) +
                   (WCOREDUMP(raw) ? ", core dumped)" : ")");
        } else {
            *how = "ended";
        }
    }
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// The wait after the signal collects the ended child, which would otherwise remain as a zombie.
// After an earlier child_wait nothing is signalled.
void child_kill(child_process* child) {
    if (child->id != 0) kill(pid_t(child->id), SIGKILL);
    child_wait(child);
}

#endif
