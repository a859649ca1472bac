#include "platform/os.h"
#include "shell/shell.h"

int main() {
    // Nowhere to show the intro: os_start has said so.
    if (!os_start()) return 1;
    const int32_t status = shell_run();
    os_finish();
    return status;
}
