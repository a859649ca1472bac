#include "shell/own_pages.h"

#include <cstdint>
#include <vector>

#include "render/page_text.h"
#include "render/typer.h"

namespace {

// The pages the typer reads when a user gives their own: for the whole run.
char own_pages[text_page_count][text_page_slot];

} // namespace

bool own_pages_from_file(const cli_tool& tool, const char* path) {
    std::vector<uint8_t> bytes;
    if (!cli_read_small_file(tool, path, page_text_largest, &bytes)) return false;
    page_text_error error;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!page_text_parse(text, own_pages, &error)) {
        // GNU's FILE:LINE:COLUMN, which editors and terminals follow. The
        // name as it was given, as the other messages about the file say it
        // (escaped, a Windows path's backslashes would be doubled); the fault
        // quotes the file's own bytes, which are made safe to print.
        cli_failure(tool, "%s:%d:%d: %s", path, error.line, error.column,
                    cli_printable(error.what).c_str());
        return false;
    }
    typer_use_pages(own_pages);
    return true;
}

bool own_pages_from_text(const std::string& text, std::string* why) {
    page_text_error error;
    if (!page_text_parse(text, own_pages, &error)) {
        *why = "line " + std::to_string(error.line) + ", column " + std::to_string(error.column) +
               ": " + error.what;
        return false;
    }
    typer_use_pages(own_pages);
    return true;
}
