// tune-compile SONG.tune OUT.s: turns a song written as text (waves,
// instruments, patterns a bar a line, the order they play in) into the 68000
// assembler source of its music data: the replay routine it plays on
// (included) and the song's tables in the routines' byte format.
#include <vector>

#include "cli/cli.h"
#include "tune_compile.h"

namespace {

const cli_argument argument_table[] = {
    {"SONG.tune", "the song's text"},
    {"OUT.s", "the 68000 source to write: the routine it plays on, included, and the song's data"},
};

} // namespace

const cli_tool tool = {
    .name = "tune-compile",
    .synopsis = "SONG.tune OUT.s",
    .summary = "Turns a song written as text (waves, instruments, patterns a bar a line, the\n"
               "order they play in) into the 68000 source of its music data, on the small\n"
               "replay routine when the song needs no more, else on the full one.",
    .arguments = argument_table,
    .fewest_arguments = 2,
    .most_arguments = 2,
    .notes = "Exit status: 0 done, 1 the song has an error (said with its line; no OUT.s is\n"
             "left), 2 bad arguments. The build runs it on data/tunes/*.tune;\n"
             "data/tunes/README.md describes the notation.",
};

int main(int argc, char** argv) {
    if (!cli_open_standard_streams()) return cli_status_failure;
    std::vector<const char*> arguments;
    if (const int status = cli_parse(tool, argc, argv, &arguments); status != cli_go_on)
        return status;
    tune_song song;
    if (!read_song(arguments[0], &song)) return cli_status_failure;
    compiled c;
    if (!check_song(song, &c)) return cli_status_failure;
    return write_source(song, c, arguments[1], arguments[0]) ? 0 : cli_status_failure;
}
