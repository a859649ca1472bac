#include "cli/cli.h"

#if !defined(_WIN32)
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>
#endif

// A program started with a standard stream closed (by a launcher, cron, a
// desktop menu, `2>&-`) hands the first descriptor it opens the number of
// that stream: the X connection or an output file would then get everything
// a library writes to stderr. /dev/null takes each closed one first.
// Windows hands out nothing in their place (a console comes only when asked
// for, see os_use_parent_console), so there is nothing to do.
bool cli_open_standard_streams() {
#if !defined(_WIN32)
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened < 0) return false;
        // The lowest free number, so `fd` itself, as those below it are open.
        if (opened != fd) {
            const bool moved = dup2(opened, fd) == fd;
            close(opened);
            if (!moved) return false;
        }
    }
#endif
    return true;
}
