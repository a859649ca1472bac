/*
 * Makes and deletes a temporary folder for a tool. One of two versions of scratch_folder_make is
 * built, by platform: on Windows it draws names itself until CreateDirectory accepts one,
 * elsewhere mkdtemp picks the name and makes the folder. Either sets the caller's path only on
 * success and otherwise reports through cli_failure, so a path that began empty can go to
 * scratch_folder_remove whatever happened.
 */
#include "scratch_folder.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

#ifdef _WIN32

bool scratch_folder_make(const cli_tool& tool, const char* stem, std::string* path) {
    char base[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof base, base);
    // Zero means that the call failed, more than MAX_PATH that the path did not fit in base.
    if (length == 0 || length > MAX_PATH) {
        cli_failure(tool, "cannot find the folder for temporary files: set TMP or TEMP to one");
        return false;
    }
    // CreateDirectory fails on a name that is there already, so a folder
    // made here is new; the name is drawn again when it is taken.
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    uint64_t seed = uint64_t(now.QuadPart) ^ (uint64_t(GetCurrentProcessId()) << 32);
    DWORD error = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A step of the generator before each attempt gives another value, whose upper 32 bits
        // become the eight hex digits of the name.
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        char name[64];
        std::snprintf(name, sizeof name, "%s-%08lx", stem, static_cast<unsigned long>(seed >> 32));
        const std::string candidate = std::string(base) + name;
        if (CreateDirectoryA(candidate.c_str(), nullptr)) {
            *path = candidate;
            return true;
        }
        error = GetLastError();
        // Only a taken name is worth another draw. After 100 of them the loop ends too, and the
        // message below gives that error.
        if (error != ERROR_ALREADY_EXISTS) break;
    }
    char text[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                   text, sizeof text, nullptr);
    std::string reason = text;
    while (!reason.empty() &&
           (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.'))
        reason.pop_back();
    cli_failure(tool, "cannot make a scratch folder in %s (from TMP or TEMP): %s", base,
                reason.c_str());
    return false;
}

#else

bool scratch_folder_make(const cli_tool& tool, const char* stem, std::string* path) {
    const char* from_environment = std::getenv("TMPDIR");
    // Refused rather than treated as unset; this also keeps base non-empty, which pattern.back()
    // below needs.
    if (from_environment != nullptr && *from_environment == '\0') {
        cli_failure(tool, "TMPDIR is set but empty: set it to a folder for temporary files, or "
                          "unset it for /tmp");
        return false;
    }
    const std::string base = from_environment != nullptr ? from_environment : "/tmp";
    std::string pattern = base;
    if (pattern.back() != '/') pattern += '/';
    pattern += std::string(stem) + "-XXXXXX";
    // mkdtemp writes over the six X's in place, so it gets a writable, terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        // Kept at once, since later calls may change errno.
        const int why = errno;
        if (from_environment != nullptr)
            cli_failure(tool, "cannot make a scratch folder in TMPDIR (%s): %s", base.c_str(),
                        std::strerror(why));
        else
            cli_failure(tool,
                        "cannot make a scratch folder in /tmp: %s (set TMPDIR to a folder "
                        "for temporary files)",
                        std::strerror(why));
        return false;
    }
    *path = name.data();
    return true;
}

#endif

void scratch_folder_remove(const std::string& path) {
    if (path.empty()) return;
    std::error_code error;
    // With the error_code a filesystem failure does not throw; the code is not looked at, so a
    // folder that cannot be removed stays without a message.
    fs::remove_all(path, error);
}
