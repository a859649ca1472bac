#include "cli/cli.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <io.h>
#define cli_isatty _isatty
#define cli_fileno _fileno
#else
#include <unistd.h>
#define cli_isatty isatty
#define cli_fileno fileno
#endif

namespace {

constexpr int bar_width = 30;
constexpr size_t help_width = 79;

void (*before_first_message)() = nullptr;

// Marked as printf-like so that clang checks the callers' formats instead of
// refusing the one passed on here.
__attribute__((format(printf, 2, 0))) void say(const cli_tool& tool, const char* format,
                                               va_list list) {
    if (before_first_message) {
        void (*before)() = before_first_message;
        before_first_message = nullptr;
        before();
    }
    std::fprintf(stderr, "%s: ", tool.name);
    std::vfprintf(stderr, format, list);
    std::fputc('\n', stderr);
}

// A number as the help and the errors write it: whole ones without a point.
std::string number_text(double v) {
    char text[64];
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        std::snprintf(text, sizeof text, "%.0f", v);
    else
        std::snprintf(text, sizeof text, "%g", v);
    return text;
}

bool is_switch(const cli_option& o) {
    return o.on != nullptr;
}

// "a whole number from 1 to 100", "a number above 0 and at most 24000", ...
std::string range_text(const cli_option& o) {
    if (o.range_shown) return o.range_shown;
    std::string kind = o.whole || o.wholes ? "a whole number" : "a number";
    const bool bounded = o.high != HUGE_VAL;
    if (o.above_low)
        return kind + " above " + number_text(o.low) +
               (bounded ? " and at most " + number_text(o.high) : "");
    if (bounded) return kind + " from " + number_text(o.low) + " to " + number_text(o.high);
    return kind + " of " + number_text(o.low) + " or more";
}

std::string default_text(const cli_option& o) {
    if (o.default_shown) return o.default_shown;
    if (o.whole) return number_text(double(*o.whole));
    if (o.number) return number_text(*o.number);
    if (o.text && *o.text) return *o.text;
    return "";
}

std::string option_label(const cli_option& o) {
    std::string label = o.name;
    if (o.value) label += std::string(" ") + o.value;
    return label;
}

const cli_option* find_option(const cli_tool& tool, const std::string& name) {
    for (const cli_option& o : tool.options)
        if (name == o.name) return &o;
    return nullptr;
}

} // namespace

bool cli_take_value(const cli_tool& tool, const cli_option& o, const char* value) {
    if (o.whole || o.wholes || o.number) {
        char* end = nullptr;
        errno = 0;
        const double v = std::strtod(value, &end);
        const bool read =
            *value != '\0' && end != value && *end == '\0' && errno == 0 && std::isfinite(v);
        const bool whole_ok = !(o.whole || o.wholes) || v == std::floor(v);
        const bool low_ok = o.above_low ? v > o.low : v >= o.low;
        if (!read || !whole_ok || !low_ok || v > o.high) {
            cli_usage_error(tool, "%s %s: must be %s", o.name, value, range_text(o).c_str());
            return false;
        }
        if (o.whole)
            *o.whole = long(v);
        else if (o.wholes)
            o.wholes->push_back(long(v));
        else
            *o.number = v;
        return true;
    }
    if (*value == '\0') {
        cli_usage_error(tool, "%s: the %s must not be empty", o.name, o.value);
        return false;
    }
    if (o.text)
        *o.text = value;
    else
        o.texts->push_back(value);
    return true;
}

const char* cli_version() {
    return CRACKTRO_VERSION;
}

const char cli_copyright[] = CRACKTRO_COPYRIGHT;
const char cli_licence[] = "MIT licence: free to use, change and pass on; no warranty.";

std::string cli_help(const cli_tool& tool) {
    std::string out;
    const char* line = tool.synopsis;
    bool first = true;
    do {
        const char* end = std::strchr(line, '\n');
        // A line that starts with a space goes on with the one before it.
        if (!first && *line == ' ') {
            out += std::string(7 + std::strlen(tool.name), ' ') +
                   std::string(line + 1, end ? size_t(end - line - 1) : std::strlen(line + 1)) +
                   "\n";
            line = end ? end + 1 : nullptr;
            continue;
        }
        const std::string rest(line, end ? size_t(end - line) : std::strlen(line));
        out += first ? "Usage: " : "   or: ";
        out += std::string(tool.name) + (rest.empty() ? "" : " ") + rest + "\n";
        first = false;
        line = end ? end + 1 : nullptr;
    } while (line);
    out += std::string(tool.summary) + "\n";

    size_t column = std::strlen("-h, --help");
    for (const cli_argument& a : tool.arguments) column = std::max(column, std::strlen(a.name));
    for (const cli_option& o : tool.options) column = std::max(column, option_label(o).size());
    column += 2;
    // Meanings wrap at word boundaries within 79 columns, under their column.
    auto entry = [&](const std::string& label, const std::string& meaning) {
        const size_t indent = 2 + column;
        std::string entry_line = "  " + label + std::string(column - label.size(), ' ');
        size_t at = 0;
        bool first_word = true;
        while (at < meaning.size()) {
            size_t end = meaning.find(' ', at);
            if (end == std::string::npos) end = meaning.size();
            const std::string word = meaning.substr(at, end - at);
            if (!first_word && entry_line.size() + 1 + word.size() > help_width) {
                out += entry_line + "\n";
                entry_line = std::string(indent, ' ') + word;
            } else {
                entry_line += (first_word ? "" : " ") + word;
            }
            first_word = false;
            at = end + 1;
        }
        out += entry_line + "\n";
    };

    if (!tool.arguments.empty()) {
        out += "\nArguments:\n";
        for (const cli_argument& a : tool.arguments) entry(a.name, a.meaning);
    }
    out += "\nOptions:\n";
    for (const cli_option& o : tool.options) {
        std::string meaning = o.meaning;
        std::string details;
        if (o.whole || o.wholes || o.number) details = range_text(o);
        const std::string d = is_switch(o) ? "" : default_text(o);
        if (!d.empty()) details += (details.empty() ? "default " : "; default ") + d;
        if (o.texts || o.wholes)
            details += details.empty() ? "may be repeated" : "; may be repeated";
        if (!details.empty()) meaning += " (" + details + ")";
        entry(option_label(o), meaning);
    }
    entry("-h, --help", "show this help and exit");
    entry("--version", "show the version and exit");
    if (tool.notes) out += std::string("\n") + tool.notes;
    if (!out.empty() && out.back() != '\n') out += "\n";
    return out;
}

int cli_parse(const cli_tool& tool, int argc, char** argv, std::vector<const char*>* arguments) {
    // --help and --version win wherever they stand before a "--".
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(cli_help(tool).c_str(), stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n%s\n%s\n", tool.name, cli_version(), cli_copyright, cli_licence);
            return 0;
        }
    }
    arguments->clear();
    bool options_done = false;
    std::vector<const cli_option*> given;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // "-" and negative numbers are arguments: no option of ours starts
        // with a digit.
        const bool number =
            arg[0] == '-' && (std::isdigit(static_cast<unsigned char>(arg[1])) || arg[1] == '.');
        if (options_done || arg[0] != '-' || arg[1] == '\0' || number) {
            arguments->push_back(arg);
            continue;
        }
        if (std::strcmp(arg, "--") == 0) {
            options_done = true;
            continue;
        }
        std::string name = arg;
        const char* value = nullptr;
        if (const size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg + eq + 1;
            name.resize(eq);
        }
        // --help=... and --version=... are those two given a value, not options
        // unknown.
        if (value && (name == "--help" || name == "--version"))
            return cli_usage_error(tool, "%s takes no value", name.c_str());
        const cli_option* o = find_option(tool, name);
        if (!o) return cli_usage_error(tool, "unknown option %s", name.c_str());
        if (o->once && std::find(given.begin(), given.end(), o) != given.end())
            return cli_usage_error(tool, "%s given more than once", o->name);
        given.push_back(o);
        if (is_switch(*o)) {
            if (value) return cli_usage_error(tool, "%s takes no value", o->name);
            *o->on = true;
            continue;
        }
        if (!value) {
            if (i + 1 >= argc)
                return cli_usage_error(tool, "%s needs a value (%s)", o->name, o->value);
            value = argv[++i];
        }
        if (!cli_take_value(tool, *o, value)) return cli_status_usage;
    }
    if (arguments->size() < tool.fewest_arguments) {
        const size_t missing = arguments->size();
        const char* what =
            missing < tool.arguments.size() ? tool.arguments[missing].name : "argument";
        return cli_usage_error(tool, "missing %s", what);
    }
    if (arguments->size() > tool.most_arguments)
        return cli_usage_error(tool, "unexpected argument '%s'", (*arguments)[tool.most_arguments]);
    return cli_go_on;
}

void cli_on_first_message(void (*before)()) {
    before_first_message = before;
}

int cli_usage_error(const cli_tool& tool, const char* format, ...) {
    va_list list;
    va_start(list, format);
    say(tool, format, list);
    va_end(list);
    std::fprintf(stderr, "Try '%s --help' for more.\n", tool.name);
    return cli_status_usage;
}

int cli_failure(const cli_tool& tool, const char* format, ...) {
    va_list list;
    va_start(list, format);
    say(tool, format, list);
    va_end(list);
    return cli_status_failure;
}

void cli_note(const cli_tool& tool, const char* format, ...) {
    va_list list;
    va_start(list, format);
    say(tool, format, list);
    va_end(list);
}

std::string cli_progress_line(const char* tool, const char* unit, uint64_t done, uint64_t total) {
    if (done > total) done = total;
    const uint64_t filled = total ? done * bar_width / total : bar_width;
    const unsigned percent = unsigned(total ? done * 100 / total : 100);
    std::string bar(size_t(filled), '#');
    bar.resize(bar_width, '-');
    char counts[96];
    std::snprintf(counts, sizeof counts, " %3u%%  %llu/%llu %s", percent,
                  static_cast<unsigned long long>(done), static_cast<unsigned long long>(total),
                  unit);
    return std::string(tool) + " [" + bar + "]" + counts;
}

void cli_progress_start(cli_progress* p, const cli_tool& tool, const char* unit, uint64_t total,
                        bool long_work) {
    *p = {};
    p->tool = tool.name;
    p->unit = unit;
    p->total = total;
    p->shown = long_work && cli_isatty(cli_fileno(stderr));
    cli_progress_update(p, 0);
}

void cli_progress_update(cli_progress* p, uint64_t done) {
    cli_progress_update(p, done, std::string());
}

void cli_progress_update(cli_progress* p, uint64_t done, const std::string& detail) {
    if (!p->shown) return;
    const int permille =
        int(p->total ? (done < p->total ? done : p->total) * 1000 / p->total : 1000);
    if (permille == p->drawn) return;
    p->drawn = permille;
    if (detail.empty())
        std::fprintf(stderr, "\r%s", cli_progress_line(p->tool, p->unit, done, p->total).c_str());
    else // the detail may be shorter than the one before it
        std::fprintf(stderr, "\r%s  %s\033[K",
                     cli_progress_line(p->tool, p->unit, done, p->total).c_str(), detail.c_str());
    std::fflush(stderr);
}

void cli_progress_clear(cli_progress* p) {
    if (!p->shown || p->drawn < 0) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    p->drawn = -1;
}

void cli_progress_finish(cli_progress* p) {
    if (!p->shown) return;
    cli_progress_update(p, p->total);
    std::fputc('\n', stderr);
    p->shown = false;
}

std::string cli_size_text(uint64_t bytes) {
    char text[32];
    if (bytes < 1000) {
        std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
        return text;
    }
    static const char* const units[] = {"kB", "MB", "GB", "TB"};
    double v = double(bytes) / 1000.0;
    int u = 0;
    while (v >= 1000.0 && u < 3) v /= 1000.0, ++u;
    std::snprintf(text, sizeof text, v < 10.0 ? "%.1f %s" : "%.0f %s", v, units[u]);
    return text;
}

void cli_announce_size(const cli_tool& tool, const char* where, uint64_t bytes) {
    if (bytes > cli_large_write)
        cli_note(tool, "about to write %s to %s", cli_size_text(bytes).c_str(), where);
}

bool cli_make_folder(const cli_tool& tool, const char* path) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::is_directory(path, error)) return true;
    if (fs::exists(path, error)) {
        cli_failure(tool, "cannot write into %s: it is not a folder", path);
        return false;
    }
    fs::create_directories(path, error);
    if (error || !fs::is_directory(path, error)) {
        cli_failure(tool, "cannot create the folder %s: %s", path,
                    error ? error.message().c_str() : "unknown reason");
        return false;
    }
    return true;
}

namespace {

// Reads up to `most` + 1 bytes, so that a file that goes on (a device, a
// FIFO) is read no further than it takes to tell that it is too large.
bool read_file(const cli_tool& tool, const std::string& path, size_t most,
               std::vector<uint8_t>* bytes) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        cli_failure(tool, "cannot open %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    bytes->clear();
    uint8_t buffer[65536];
    size_t n;
    while (bytes->size() <= most &&
           (n = std::fread(buffer, 1, std::min(sizeof buffer, most + 1 - bytes->size()), f)) > 0)
        bytes->insert(bytes->end(), buffer, buffer + n);
    bool ok = std::ferror(f) == 0;
    if (!ok) cli_failure(tool, "cannot read %s: %s", path.c_str(), std::strerror(errno));
    std::fclose(f);
    if (ok && bytes->size() > most) {
        cli_failure(tool, "cannot use %s: it is larger than %s", path.c_str(),
                    cli_size_text(most).c_str());
        ok = false;
    }
    return ok;
}

} // namespace

bool cli_read_file(const cli_tool& tool, const std::string& path, std::vector<uint8_t>* bytes) {
    return read_file(tool, path, SIZE_MAX - 1, bytes);
}

bool cli_read_small_file(const cli_tool& tool, const std::string& path, size_t most,
                         std::vector<uint8_t>* bytes) {
    return read_file(tool, path, most, bytes);
}

bool cli_write_file(const cli_tool& tool, const std::string& path, const void* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        cli_failure(tool, "cannot write %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    const bool written = std::fwrite(data, 1, size, f) == size;
    const int saved = errno;
    if (std::fclose(f) != 0 || !written) {
        cli_failure(tool, "cannot write %s: %s", path.c_str(),
                    std::strerror(written ? errno : saved));
        return false;
    }
    return true;
}

namespace {

// The length of the well-formed UTF-8 sequence at `at` (2 to 4 bytes) and its
// code point; 0 when there is none.
size_t utf8_sequence(std::string_view text, size_t at, uint32_t* code) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length;
    unsigned char low = 0x80, high = 0xBF; // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;  // no overlong forms
        if (lead == 0xED) high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F; // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    uint32_t c = lead & (0xFF >> (length + 1));
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        c = c << 6 | (byte(at + i) & 0x3F);
    }
    *code = c;
    return length;
}

// The characters that change how a terminal lays out the rest of a line
// without showing anything: the bidirectional controls (embeddings,
// overrides, isolates and marks, which can make a line read backwards) and
// the zero-width ones (spaces, joiners, the byte-order mark).
bool is_format_control(uint32_t code) {
    return code == 0x061C || (code >= 0x200B && code <= 0x200F) ||
           (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) ||
           code == 0xFEFF;
}

} // namespace

std::string cli_printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const auto c = static_cast<unsigned char>(text[at]);
        uint32_t code = 0;
        size_t length = c >= 0x80 ? utf8_sequence(text, at, &code) : 0;
        if (c >= 0x20 && c < 0x7F) {
            if (c == '\\') out += '\\';
            out += static_cast<char>(c);
            ++at;
        } else if (length > 0 && code >= 0xA0 && !is_format_control(code)) {
            out.append(text, at, length);
            at += length;
        } else {
            // A control character, a C1 one or a layout control in UTF-8
            // (each of its bytes), or a byte that is no UTF-8 (a title in
            // another character set).
            if (length == 0) length = 1;
            for (size_t i = 0; i < length; ++i) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02x",
                              static_cast<unsigned char>(text[at + i]));
                out += escaped;
            }
            at += length;
        }
    }
    return out;
}
