#include "platform/os.h"
#include "shell/shell.h"

int main() {
    os_start();
    const int32_t status = shell_run();
    os_finish();
    return status;
}
