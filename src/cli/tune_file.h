// An SC68 music image named on a command line: read as the engine reads it,
// loaded into the engine, and what went wrong said in a listener's words
// with the engine's own texts beside them. sc68-render plays any image this
// way; the intro and the tools that show it take one for their tune.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "engine/api68.h"

// Reads of the file what the engine will read: its header, then as much as
// the header's size counts and no more, at most 2 GiB and 55 bytes; false
// after saying why.
bool tune_file_read(const cli_tool& tool, const char* path, std::vector<uint8_t>* image);

// A new engine at `rate` frames a second with the file's image loaded, or
// null after saying why. `verbose` puts every text of the engine on a line
// of its own.
api68_t* tune_file_load(const cli_tool& tool, const char* path, std::vector<uint8_t>* image,
                        uint32_t rate, bool verbose);

// The engine's texts, taken off its list in order, escaped for a terminal.
std::vector<std::string> tune_file_engine_texts(api68_t* engine);

// `message` on stderr with the first engine text a listener can use in
// brackets (or, verbose, all of them on lines of their own).
void tune_file_say(const cli_tool& tool, const std::string& message,
                   const std::vector<std::string>& texts, bool verbose);

// Why `track` did not start, in words.
std::string tune_file_start_failure(api68_t* engine, int track,
                                    const std::vector<std::string>& texts);

// A track whose length is the largest the image can give is meant to play for ever.
bool tune_file_endless(const api68_music_info_t& info);

// For the intro and its tools: the file's image, read, loaded and its track 1
// started as the intro's player starts it; false after saying why.
bool tune_file_check(const cli_tool& tool, const char* path, std::vector<uint8_t>* image);
