// What the player's tests play and what they hold it to: an image of the
// engine's counting fixture, and what a fresh engine of its own makes of it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/api68.h"
#include "fixtures.h"
#include "sc68_pack.h"

// The counter fixture, stepping every `period` replay frames, as a track of
// `replay_frames` frames.
inline std::vector<uint8_t> counter_image(uint32_t period, uint32_t replay_frames = 1000000) {
    sc68_pack_track t;
    t.hardware = 4;
    t.frames = replay_frames;
    t.d0_given = true;
    t.d0 = period;
    t.data = FIXTURE(counter);
    sc68_pack_image layout;
    layout.title = "player fixture";
    layout.tracks = {t};
    return sc68_pack_build(layout);
}

// What the engine makes of an image's track 1 from its start, rendered in one
// go by an engine of its own (the player must be stopped: one engine at a time).
inline std::vector<int16_t> reference(const std::vector<uint8_t>& image, int frames) {
    api68_init_t init{};
    init.alloc = malloc;
    init.release = free;
    api68_t* e = api68_init(&init);
    EXPECT_NE(e, nullptr);
    std::vector<int16_t> out(2 * size_t(frames));
    if (!e) return out;
    EXPECT_EQ(api68_load_mem(e, image.data(), image.size()), 0);
    api68_play(e, 1);
    api68_process(e, out.data(), frames);
    api68_shutdown(e);
    return out;
}
