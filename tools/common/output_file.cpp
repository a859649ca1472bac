#include "output_file.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

volatile std::sig_atomic_t interrupted = 0;

void on_interrupt(int) {
    interrupted = 1;
}

void catch_interrupts() {
    static bool caught = false;
    if (caught) return;
    caught = true;
#ifdef _WIN32
    std::signal(SIGINT, on_interrupt);
    std::signal(SIGTERM, on_interrupt);
#else
    // Without SA_RESTART: an open or a write that waits on a FIFO returns
    // with EINTR, where a restarted one would wait for ever with the
    // interrupt already taken.
    struct sigaction action = {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
#endif
}

// Where a chain of symbolic links ends; the path itself when it is none, and
// where the chain stops when it loops (the open then says so).
fs::path follow_links(const fs::path& path) {
    fs::path p = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(p, error)) || error) return p;
        const fs::path to = fs::read_symlink(p, error);
        if (error) return p;
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    return p;
}

// A FIFO opens for writing only once something reads it. The wait polls, so
// that an interrupt that comes just before it cannot leave it waiting for ever.
FILE* open_fifo(const char* path) {
#ifdef _WIN32
    return std::fopen(path, "wb");
#else
    for (;;) {
        const int fd = open(path, O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            FILE* stream = fdopen(fd, "wb");
            if (stream == nullptr) close(fd);
            return stream;
        }
        if (errno != ENXIO) return nullptr; // ENXIO: nobody reads it yet
        if (interrupted) {
            errno = EINTR;
            return nullptr;
        }
        usleep(20000);
    }
#endif
}

// OUT.part is the tool's own name: what a run that was killed left there is
// taken away (unlinked, never followed, so that a link planted there goes and
// what it names stays as it was), and the new file is created exclusively, so
// that nothing put in its place in between is written through.
FILE* open_part(const char* path) {
#ifdef _WIN32
    _unlink(path);
    const int fd = _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                         _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    FILE* stream = _fdopen(fd, "wb");
    if (stream == nullptr) {
        _close(fd);
        _unlink(path);
    }
#else
    unlink(path);
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    FILE* stream = fdopen(fd, "wb");
    if (stream == nullptr) {
        close(fd);
        unlink(path);
    }
#endif
    return stream;
}

} // namespace

bool output_file_open(const cli_tool& tool, const char* path, output_file* file) {
    catch_interrupts();
    *file = output_file{};
    file->path = path;
    const fs::path end = follow_links(path);
    std::error_code error;
    const fs::file_type type = fs::status(end, error).type();
    if (type == fs::file_type::regular || type == fs::file_type::not_found) {
        file->target = end.string();
        file->written = file->target + ".part";
    } else {
        file->written = path; // a device, a FIFO, or what fopen will explain
    }
    if (!file->target.empty())
        file->stream = open_part(file->written.c_str());
    else if (type == fs::file_type::fifo)
        file->stream = open_fifo(file->written.c_str());
    else
        file->stream = std::fopen(file->written.c_str(), "wb");
    if (file->stream == nullptr) {
        const int why = errno;
        if (!interrupted)
            cli_failure(tool, "cannot %s %s: %s", file->target.empty() ? "write" : "create",
                        file->written.c_str(), std::strerror(why));
        return false;
    }
    return true;
}

bool output_file_finish(const cli_tool& tool, output_file* file) {
    const int closed = file->stream != nullptr ? std::fclose(file->stream) : 0;
    const int why = errno;
    file->stream = nullptr;
    if (closed != 0) {
        output_file_abandon(file);
        if (!interrupted)
            cli_failure(tool, "cannot write %s: %s", file->written.c_str(), std::strerror(why));
        return false;
    }
    if (file->target.empty()) return true;
    std::error_code error;
    fs::rename(file->written, file->target, error);
    if (error) {
        output_file_abandon(file);
        cli_failure(tool, "cannot write %s: %s", file->path.c_str(), error.message().c_str());
        return false;
    }
    return true;
}

void output_file_abandon(output_file* file) {
    if (file->stream != nullptr) std::fclose(file->stream);
    file->stream = nullptr;
    if (!file->target.empty()) std::remove(file->written.c_str());
}

bool output_file_interrupted() {
    return interrupted != 0;
}

const char* output_file_interrupted_left(const output_file& file) {
    return file.target.empty() ? "written only in part" : "not written";
}
