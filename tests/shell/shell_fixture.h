// Common ground of the shell's tests: every piece of process state back to
// its start-up value, the double freshly scripted, and ways to read its log.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/double/os_double.h"

// Called by the stand-in intro_draw_frame, to look at the state each frame sees.
extern std::function<void()> fake_frame_observer;
// Likewise for the stand-in intro_draw_paused_frame.
extern std::function<void()> fake_paused_frame_observer;
// What the stand-in music_start was last handed.
extern const uint8_t* fake_music_image;
extern size_t fake_music_length;

void shell_test_reset();

// The log entries whose text starts with one of the prefixes, in order.
std::vector<std::string> calls_starting_with(const std::vector<std::string>& prefixes);
// A test's name made from a case's own description: its letters and digits,
// every other run of characters one underscore.
std::string case_name(const char* description);

// How many log entries are exactly `call`.
int count_calls(const std::string& call);
// Index of the first entry starting with `prefix`, or -1.
int first_call(const std::string& prefix);

class shell_test : public ::testing::Test {
  protected:
    void SetUp() override { shell_test_reset(); }
};
