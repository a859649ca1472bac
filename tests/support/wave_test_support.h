// What the tests of the sound devices share: samples that silence cannot be
// taken for, a played file read back, and a fixture that opens a device,
// queues buffers on it and leaves nothing open.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/os_audio.h"
#include "wave_contract.h"

inline const os_wave_format& wave_stereo_16 = wave_contract::stereo_16;

// Frames with no zero sample, numbered from `first`.
inline std::vector<int16_t> wave_tone(int frames, int first) {
    return wave_contract::tone(frames, first);
}

// The 16-bit samples of a file, none when it cannot be read.
inline std::vector<int16_t> wave_read_samples(const std::string& path) {
    std::vector<int16_t> samples;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return samples;
    int16_t block[4096];
    size_t n;
    while ((n = std::fread(block, 2, 4096, f)) > 0) samples.insert(samples.end(), block, block + n);
    std::fclose(f);
    return samples;
}

class wave_device_test : public ::testing::Test {
  protected:
    void TearDown() override {
        if (device != os_wave_out{}) {
            os_wave_out_reset(device);
            os_wave_out_close(device);
        }
    }
    void open(os_wave_callback routine, uintptr_t instance) {
        ASSERT_EQ(os_wave_out_open(&device, &wave_stereo_16, routine, instance), os_wave_ok);
    }
    // Prepares `h` for all of `samples` and queues it.
    void queue(os_wave_header* h, std::vector<int16_t>* samples) {
        *h = os_wave_header{};
        h->data = reinterpret_cast<char*>(samples->data());
        h->length = uint32_t(samples->size() * 2);
        ASSERT_EQ(os_wave_out_prepare(device, h, sizeof *h), os_wave_ok);
        ASSERT_EQ(os_wave_out_write(device, h, sizeof *h), os_wave_ok);
    }
    void close() {
        ASSERT_EQ(os_wave_out_close(device), os_wave_ok);
        device = {};
    }
    os_wave_out device{};
};
