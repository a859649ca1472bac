// SDL's disk driver as a test program's sound device: what SDL plays goes into
// a file of a scratch folder, at the pace the test sets, to be read back
// sample for sample. For the SDL layer's tests (Linux).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sdl/sdl_internal.h"
#include "wave_test_support.h"

struct sdl_disk_audio {
    std::string dir, file;

    // Before SDL's audio starts. `delay_ms` is how long SDL takes for 1,024
    // frames (about 23 ms is real time).
    void start(const char* name, int delay_ms) {
        std::string pattern = std::string("/tmp/") + name + "_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        file = dir + "/played.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", std::to_string(delay_ms).c_str(), 1);
    }
    void finish() const {
        std::remove(file.c_str());
        std::remove(dir.c_str());
    }
    // Once the devices closed so far have written their last.
    std::vector<int16_t> samples() const {
        sdl_audio_wait_closed();
        return wave_read_samples(file);
    }
};
