// Another program run by a tool: found on PATH, its standard input a pipe
// that the tool writes, its standard output discarded and its standard error
// kept in a file, for the tool to show when the program fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct child_process {
    intptr_t id = 0;    // the process id, or on Windows its handle; 0 when none
    intptr_t input = 0; // the pipe's writing end: a descriptor, or on Windows a handle
    bool input_open = false;
};

// Where `name` is found on PATH (on Windows with .exe added when it has no
// extension); empty when it is nowhere.
std::string child_find_on_path(const std::string& name);

// Starts `program` (a path) with `args` (not counting the program's own
// name); its standard error goes to `error_path`, a new file (created
// exclusively: a file or a link already there is an error). On POSIX systems
// `output`, when not -1, is a descriptor of ours that the child gets as its
// descriptor 3 (so that it writes a file we opened, by /dev/fd/3, rather than
// whatever a path names by the time it opens it). False, with the reason in
// *why, when it cannot start.
bool child_start(const std::string& program, const std::vector<std::string>& args,
                 const std::string& error_path, child_process* child, std::string* why,
                 int output = -1);

// Writes all of it to the child's input; false when the child is gone (a
// broken pipe), on an interrupt, or another error (errno says which).
bool child_write(child_process* child, const void* data, size_t size);

// The same, but where the system can (Linux's vmsplice) the pipe takes the
// pages themselves instead of a copy: the bytes must then stay as they are
// until the child has read them, which is certain once child_pipe_bytes()
// more have been written after them. Elsewhere a plain write.
bool child_lend(child_process* child, const void* data, size_t size);
// How much the pipe holds before a write waits: 0 where child_lend copies
// (so the bytes can be changed as soon as it returns).
size_t child_pipe_bytes(const child_process* child);
void child_close_input(child_process* child);

// Waits for the child's end. Its exit status, or -1 when a signal ended it;
// *how (when given) then says how it ended, as "exited with status 3", "was
// ended by SIGKILL (Killed)", "crashed with SIGSEGV (Segmentation fault)".
int child_wait(child_process* child, std::string* how = nullptr);
// Ends the child at once and waits for it.
void child_kill(child_process* child);

// The last `lines` lines of a text file, without a line end after the last.
std::string child_last_lines(const std::string& path, int lines);
