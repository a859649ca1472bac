// The command line of every program of ours, one way for all: options
// described once in a table, from which both the parsing and the --help text
// come; the same wording for rejected values; the exit statuses 0 (done),
// 1 (a failure) and 2 (a usage error); a progress line on a terminal; a word
// before writing a lot; folders made when missing.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#if defined(__GNUC__)
#ifdef __MINGW32__
// MinGW's own C99 printf (the Windows build's), not the system runtime's.
#define CLI_PRINTF(format_at, first_at) __attribute__((format(gnu_printf, format_at, first_at)))
#else
#define CLI_PRINTF(format_at, first_at) __attribute__((format(printf, format_at, first_at)))
#endif
#else
#define CLI_PRINTF(format_at, first_at)
#endif

// One option. Exactly one of the destinations is set; it holds the default
// before parsing, which the help shows unless `default_shown` says otherwise.
struct cli_option {
    const char* name;            // "--frames"
    const char* value = nullptr; // the value's name in the help, "N"; none for a switch
    const char* meaning = "";    // what it does, one short line
    bool* on = nullptr;          // a switch
    long* whole = nullptr;       // a whole number from low to high
    double* number = nullptr;    // a number from low to high
    const char** text = nullptr; // a text, never empty
    std::vector<const char*>* texts = nullptr; // a text, repeatable
    std::vector<long>* wholes = nullptr;       // a whole number from low to high, repeatable
    double low = 0;
    double high = HUGE_VAL; // no upper bound unless given
    bool above_low = false; // numbers: low itself is refused
    const char* default_shown = nullptr;
    // The values taken, in the help and the messages, where low to high says
    // too much ("50 or 60"); the program itself refuses the others.
    const char* range_shown = nullptr;
    // Refused when given more than once, where a second one is a mistake
    // rather than a change of mind.
    bool once = false;
};

// One argument that is not an option, for the help.
struct cli_argument {
    const char* name; // "IMAGE"
    const char* meaning;
};

struct cli_tool {
    const char* name; // as the user types it
    // What follows the name in the usage line; '\n' starts another usage, and
    // "\n " a continuation of the same one.
    const char* synopsis;
    const char* summary; // what the program is for
    std::span<const cli_option> options = {};
    std::span<const cli_argument> arguments = {};
    size_t fewest_arguments = 0;
    size_t most_arguments = 0;
    const char* notes = nullptr; // after the options: exit statuses, environment, an example
};

constexpr int cli_go_on = -1;
constexpr int cli_status_failure = 1;
constexpr int cli_status_usage = 2;
constexpr int cli_status_interrupted = 130; // SIGINT, SIGTERM or SIGHUP, as a shell reports Ctrl+C

// The first call of every program of ours: descriptors 0 to 2 that were
// closed at start are opened on /dev/null, so that no file or connection the
// program opens later becomes one of its standard streams. False when one
// stays closed (no /dev/null); then the program ends with status 1.
bool cli_open_standard_streams();

// Reads the command line into the options' destinations and the remaining
// arguments. Returns cli_go_on, or the status to end with at once: 0 after
// --help or --version (printed on stdout), 2 after a usage error (said on
// stderr).
int cli_parse(const cli_tool& tool, int argc, char** argv, std::vector<const char*>* arguments);

// Checks and stores one value as `option` takes it, for arguments that are
// numbers too; false after a usage error has been said.
bool cli_take_value(const cli_tool& tool, const cli_option& option, const char* value);

std::string cli_help(const cli_tool& tool);
const char* cli_version();
// What --version says under the version: the line of LICENSE and the licence.
extern const char cli_copyright[];
extern const char cli_licence[];

// Calls `before` once, just before the first of the messages below goes to
// stderr: a program that runs on without a console takes its parent's only
// once it has something to say there.
void cli_on_first_message(void (*before)());

// "tool: ..." and a pointer to --help on stderr; returns 2.
int cli_usage_error(const cli_tool& tool, const char* format, ...) CLI_PRINTF(2, 3);
// "tool: ..." on stderr; returns 1.
int cli_failure(const cli_tool& tool, const char* format, ...) CLI_PRINTF(2, 3);
// "tool: ..." on stderr, for what the user should know but is no failure.
void cli_note(const cli_tool& tool, const char* format, ...) CLI_PRINTF(2, 3);

// A one-line progress bar on stderr, drawn only when stderr is a terminal and
// the work is long; nothing at all otherwise.
struct cli_progress {
    const char* tool = "";
    const char* unit = "";
    uint64_t total = 0;
    bool shown = false;
    int drawn = -1; // the tenth of a percent last drawn, -1 when none is on the screen
};

void cli_progress_start(cli_progress* progress, const cli_tool& tool, const char* unit,
                        uint64_t total, bool long_work);
void cli_progress_update(cli_progress* progress, uint64_t done);
// The same with more said behind the line ("12.5 s of 60, 3.1x, 0:15 left").
void cli_progress_update(cli_progress* progress, uint64_t done, const std::string& detail);
// Takes the line off the screen before other output; the next update draws it again.
void cli_progress_clear(cli_progress* progress);
void cli_progress_finish(cli_progress* progress);
// The line as drawn: "tool [#####-----]  50%  300/600 frames".
std::string cli_progress_line(const char* tool, const char* unit, uint64_t done, uint64_t total);

// A text from a file (a title, a name) as it can go to a terminal: control
// characters (C0, DEL, C1), the bidirectional and zero-width controls
// (U+061C, U+200B to U+200F, U+202A to U+202E, U+2066 to U+2069, U+FEFF; each
// byte of their UTF-8) and bytes that are not UTF-8 as \x1b, a backslash as
// \\, everything else as it is; so no text can move the cursor, ring or
// retitle the terminal, or reorder or hide what the line shows, and what was
// escaped can be told from what was not.
std::string cli_printable(std::string_view text);

// Says how much is about to be written to `where` when it is more than a
// gigabyte, so that a mistyped length does not fill a disk unannounced.
constexpr uint64_t cli_large_write = 1000000000;
void cli_announce_size(const cli_tool& tool, const char* where, uint64_t bytes);
std::string cli_size_text(uint64_t bytes); // "1.6 GB", "512 kB", "12 bytes"

// Makes the folder and any missing parents; false after saying why.
bool cli_make_folder(const cli_tool& tool, const char* path);
// Reads a whole file in place of what `bytes` held; false after saying which
// and why.
bool cli_read_file(const cli_tool& tool, const std::string& path, std::vector<uint8_t>* bytes);
// The same for a file that is never large: false, saying so, when it holds
// more than `most` bytes, of which no more than one past `most` are read.
bool cli_read_small_file(const cli_tool& tool, const std::string& path, size_t most,
                         std::vector<uint8_t>* bytes);
// Writes a whole file; false after saying which and why.
bool cli_write_file(const cli_tool& tool, const std::string& path, const void* data, size_t size);
