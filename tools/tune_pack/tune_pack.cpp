// tune-pack MUSIC.bin DATA_SIZE LOAD_ADDRESS OUT.sc68: wraps the assembled
// music data of one of our tunes into the SC68 image that the program embeds:
// the same chunks in the same order for both tunes, the music data padded
// with zeros to DATA_SIZE bytes, and an "EF" chunk behind the content.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cli/cli.h"
#include "sc68_pack.h"

namespace {

// Whose music it is: the composer's name is the image's title and the
// track's composer, the alias (as the intro's last page credits it, "MUSIC:
// QUAD") the track's author. Both images keep these text chunks at fixed
// sizes, so that every chunk after them keeps its offset.
constexpr char composer[] = "Paula Fourway";
constexpr char alias[] = "Quad";
static_assert(sizeof composer == 14 && sizeof alias == 5,
              "the images' text chunks have fixed sizes: 13 and 4 characters and a zero");

constexpr uint32_t endless_seconds = 0xFFFFFFFF; // the player loops the track for ever anyway
constexpr uint32_t paula_hardware = 4;
constexpr uint32_t no_loop = 0xFFFFFFFF; // "LP": no loop count of its own

constexpr unsigned long largest_number = 0xFFFFFF; // the 68000's 24-bit address space

// As C writes numbers: decimal, hexadecimal after 0x, octal after 0.
bool parse_number(const char* text, unsigned long* out) {
    char* end = nullptr;
    errno = 0;
    unsigned long v = strtoul(text, &end, 0);
    if (errno != 0 || end == text || *end != '\0' || v > largest_number) return false;
    *out = v;
    return true;
}

const cli_argument argument_table[] = {
    {"MUSIC.bin", "the assembled music data: routine and song"},
    {"DATA_SIZE", "the size of the music data in the image; MUSIC.bin is padded with zeros to it"},
    {"LOAD_ADDRESS", "where the engine puts the music data, as the routine was linked (0x28EB8)"},
    {"OUT.sc68", "the image to write"},
};

const cli_tool tool = {
    .name = "tune-pack",
    .synopsis = "MUSIC.bin DATA_SIZE LOAD_ADDRESS OUT.sc68",
    .summary = "Wraps the assembled music data of one of our tunes into the SC68 image the\n"
               "program embeds: the same chunks in the same order for both tunes.",
    .arguments = argument_table,
    .fewest_arguments = 4,
    .most_arguments = 4,
    .notes = "Exit status: 0 done, 1 the music data does not fit or a file could not be used,\n"
             "2 bad arguments. The build runs it for data/tunes; see cmake/tunes.cmake.",
};

} // namespace

int main(int argc, char** argv) {
    if (!cli_open_standard_streams()) return cli_status_failure;
    std::vector<const char*> arguments;
    if (const int status = cli_parse(tool, argc, argv, &arguments); status != cli_go_on)
        return status;
    unsigned long data_size, address;
    if (!parse_number(arguments[1], &data_size))
        return cli_usage_error(tool, "DATA_SIZE %s: must be a whole number of bytes from 0 to %lu",
                               arguments[1], largest_number);
    if (!parse_number(arguments[2], &address))
        return cli_usage_error(tool, "LOAD_ADDRESS %s: must be an address from 0 to 0x%lX",
                               arguments[2], largest_number);
    std::vector<uint8_t> music;
    if (!cli_read_file(tool, arguments[0], &music)) return cli_status_failure;
    if (music.size() > data_size)
        return cli_failure(tool, "%s has %zu bytes, %zu more than its image holds", arguments[0],
                           music.size(), music.size() - data_size);
    music.resize(data_size, 0);

    std::vector<uint8_t> image = sc68_pack_begin();
    sc68_pack_text(&image, "FN", composer);
    sc68_pack_chunk(&image, "MU", nullptr, 0);
    sc68_pack_text(&image, "AN", alias);
    sc68_pack_text(&image, "CN", composer);
    sc68_pack_number(&image, "AT", static_cast<uint32_t>(address));
    sc68_pack_number(&image, "TI", endless_seconds);
    sc68_pack_number(&image, "TY", paula_hardware);
    sc68_pack_number(&image, "LP", no_loop);
    sc68_pack_chunk(&image, "D0", nullptr, 0);
    sc68_pack_chunk(&image, "DA", music.data(), music.size());
    sc68_pack_finish(&image);
    // Behind the content, outside the base chunk's size: never read.
    sc68_pack_chunk(&image, "EF", nullptr, 0);
    return cli_write_file(tool, arguments[3], image.data(), image.size()) ? 0 : cli_status_failure;
}
