// A user's own pages for the typer, from a file named on the command line or
// from the text a web page's address carries (the format: render/page_text.h).
#pragma once

#include <string>

#include "cli/cli.h"

// Reads the file and has the typer type its pages; false after saying why,
// with the file's name, line and column where a character is at fault.
bool own_pages_from_file(const cli_tool& tool, const char* path);

// The same from the text itself; false with why in `why` ("line 3, column
// 7: ..."), the typer's pages then unchanged.
bool own_pages_from_text(const std::string& text, std::string* why);
