// A private folder for a tool's scratch files, made new in the system's
// temporary folder with a name nobody can guess and, on POSIX systems, open
// to its owner only (mkdtemp): nothing another user plants in a shared /tmp
// is ever followed, overwritten or read back.
#pragma once

#include <string>

#include "cli/cli.h"

// Makes `stem`-XXXXXX in $TMPDIR (/tmp when TMPDIR is unset; on Windows the
// folder GetTempPath names, from TMP or TEMP). False after saying why, naming
// the variable the folder came from.
bool scratch_folder_make(const cli_tool& tool, const char* stem, std::string* path);

// Takes the folder away with all it holds (links in it go, not what they
// name); nothing when `path` is empty.
void scratch_folder_remove(const std::string& path);
