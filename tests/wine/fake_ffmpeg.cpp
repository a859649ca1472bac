// A stand-in for ffmpeg.exe under Wine, where there is none: it reads the
// frames from its standard input to the end and writes how many bytes came,
// and how large the sound's file was, into the output file (the last
// argument, less "file:"). With FAKE_FFMPEG_FAIL set it reads nothing,
// writes twelve lines to its standard error and fails.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <io.h>

int main(int argc, char** argv) {
    if (std::getenv("FAKE_FFMPEG_FAIL") != nullptr) {
        for (int i = 1; i <= 12; ++i) std::fprintf(stderr, "line %d\n", i);
        return 3;
    }
    std::string sound;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-i") == 0 && std::strncmp(argv[i + 1], "file:", 5) == 0)
            sound = argv[i + 1] + 5;
    long long sound_bytes = -1;
    if (FILE* f = std::fopen(sound.c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        sound_bytes = std::ftell(f);
        std::fclose(f);
    }
    _setmode(0, _O_BINARY);
    static char block[1 << 16];
    long long frames_bytes = 0;
    for (size_t n; (n = std::fread(block, 1, sizeof block, stdin)) > 0;) frames_bytes += n;
    const char* out = argv[argc - 1];
    if (std::strncmp(out, "file:", 5) == 0) out += 5;
    FILE* f = std::fopen(out, "wb");
    if (f == nullptr) return 1;
    std::fprintf(f, "%lld %lld\n", frames_bytes, sound_bytes);
    return std::fclose(f) == 0 ? 0 : 1;
}
