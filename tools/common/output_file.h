// The file a tool writes its result into, written so that no failure or
// interrupt leaves a broken file where a good one was expected, and so that
// what the user named is written, not replaced.
//
// A new or regular OUT is written as OUT.part beside it and renamed over OUT
// only when it is complete. An OUT that exists and is not a regular file (a
// device such as /dev/null, a FIFO a player reads) is written in place: a
// rename would put a regular file where the device or the FIFO was. A
// symbolic link is followed to what it names, and that is written the same
// way, so the link stays and its target gets the result.
//
// Opening also catches SIGINT, SIGTERM and SIGHUP (a closed terminal): from
// then on they only set the flag that output_file_interrupted() reads, and a
// blocking open or write (a FIFO nobody reads yet) returns early instead of
// waiting on, so that the tool can take the partial file away and end with
// cli_status_interrupted.
#pragma once

#include <cstdio>
#include <string>

#include "cli/cli.h"

// A tool whose bytes another program writes (a child process given a path)
// may close `stream`, set it to null and hand `written` to that program;
// finish and abandon then only rename or remove.
struct output_file {
    FILE* stream = nullptr;
    std::string path;    // as the user named it, for messages
    std::string written; // where the bytes go: OUT.part, or OUT (or its link's target) itself
    std::string target;  // what is renamed over at the end; empty when written in place
};

// Opens OUT for writing; false after saying why (nothing is said when an
// interrupt cut the open short: output_file_interrupted() then holds).
bool output_file_open(const cli_tool& tool, const char* path, output_file* file);

// Closes the file and renames OUT.part over OUT; false after saying why (or,
// as for the open, after an interrupt), with OUT.part taken away and OUT as it
// was.
bool output_file_finish(const cli_tool& tool, output_file* file);

// Closes the file and takes OUT.part away (a file written in place is left:
// it is a device or a FIFO, not ours to remove).
void output_file_abandon(output_file* file);

// SIGINT, SIGTERM or SIGHUP came since the first open.
bool output_file_interrupted();

// What an interrupt after a successful open left of OUT, for the message:
// "not written" when the bytes went to OUT.part (taken away), "written only in
// part" when they went to a device or a FIFO in place, which keeps them.
const char* output_file_interrupted_left(const output_file& file);
