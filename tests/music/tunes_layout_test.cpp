// The two embedded images, byte for byte where it matters: the identification
// text, the base chunk, every chunk's id, offset, size and value, the music
// data's entry branches, and the lengths handed to the player.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/api68.h"
#include "engine/sc68_file.h"
#include "music/tunes.h"
#include "render/typer.h"

namespace {

uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t be16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

enum payload_kind { payload_none, payload_text, payload_number, payload_music };

struct chunk_row {
    size_t offset;
    const char* id;
    uint32_t size;
    payload_kind kind;
    const char* text;
    uint32_t number;
};

struct image_row {
    const char* name;
    const uint8_t* bytes;
    size_t length;
    size_t expected_length;
    uint32_t base_size;
    std::vector<chunk_row> chunks;
};

// Whose music it is, in both images: the composer's name (13 characters) as
// the image's title and the track's composer, the alias (4) as its author.
constexpr char composer[] = "Paula Fourway";
constexpr char alias[] = "Quad";

// Both images hold the same chunks at the same offsets; only the base chunk's
// size and the music data's differ.
std::vector<chunk_row> chunks_of(uint32_t music_size) {
    const size_t behind = 185 + 8 + music_size;
    return {
        {64, "SCFN", 14, payload_text, composer, 0},
        {86, "SCMU", 0, payload_none, nullptr, 0},
        {94, "SCAN", 5, payload_text, alias, 0},
        {107, "SCCN", 14, payload_text, composer, 0},
        {129, "SCAT", 4, payload_number, nullptr, 0x28EB8},
        {141, "SCTI", 4, payload_number, nullptr, 0xFFFFFFFF},
        {153, "SCTY", 4, payload_number, nullptr, 4},
        {165, "SCLP", 4, payload_number, nullptr, 0xFFFFFFFF},
        {177, "SCD0", 0, payload_none, nullptr, 0},
        {185, "SCDA", music_size, payload_music, nullptr, 0},
        {behind, "SCEF", 0, payload_none, nullptr, 0},
    };
}

TEST(tune_images, have_their_chunks_at_their_offsets_with_their_values) {
    const image_row images[] = {
        {"main_tune_image", main_tune_image, main_tune_image_length, 29257, 29193,
         chunks_of(29056)},
        {"dialog_tune_image", dialog_tune_image, dialog_tune_image_length, 601, 537,
         chunks_of(400)},
    };
    for (const image_row& image : images) {
        SCOPED_TRACE(image.name);
        ASSERT_EQ(image.length, image.expected_length);
        const uint8_t* p = image.bytes;
        EXPECT_EQ(memcmp(p, sc68_file_id, sc68_id_size), 0) << "identification text";
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 15), "SC68 Music-file");
        EXPECT_EQ(p[sc68_id_size - 1], 0);
        EXPECT_EQ(memcmp(p + 56, "SC68", 4), 0);
        EXPECT_EQ(le32(p + 60), image.base_size);

        size_t at = 64;
        for (const chunk_row& c : image.chunks) {
            SCOPED_TRACE(c.id);
            ASSERT_EQ(at, c.offset) << "the chunks follow one another with no gap";
            ASSERT_LE(c.offset + 8 + c.size, image.length);
            EXPECT_EQ(memcmp(p + c.offset, c.id, 4), 0);
            EXPECT_EQ(le32(p + c.offset + 4), c.size);
            const uint8_t* payload = p + c.offset + 8;
            switch (c.kind) {
            case payload_text:
                EXPECT_EQ(strlen(c.text) + 1, c.size);
                EXPECT_EQ(memcmp(payload, c.text, c.size), 0);
                break;
            case payload_number:
                EXPECT_EQ(le32(payload), c.number);
                break;
            case payload_music:
                // Three branches: +0 the initialisation, +8 the replay frame,
                // each to code inside the music data.
                for (int entry = 0; entry < 3; ++entry) {
                    EXPECT_EQ(be16(payload + 4 * entry), 0x6000) << "bra.w at +" << 4 * entry;
                    const uint32_t target = 4 * entry + 2 + be16(payload + 4 * entry + 2);
                    EXPECT_LT(target, c.size) << "branch at +" << 4 * entry;
                }
                break;
            case payload_none:
                break;
            }
            at = c.offset + 8 + c.size;
        }
        // The end chunk lies behind the content: the base chunk stops before it.
        EXPECT_EQ(56 + image.base_size, image.chunks.back().offset);
        EXPECT_EQ(at, image.length);
    }
}

// What the engine reads of the credits, and so what sc68-render --info shows:
// the composer's name as the image's and the track's title and as the
// composer, the alias as the author, in both tunes; and the intro's last page
// credits the same alias.
TEST(tune_images, credit_the_composer_the_pages_name) {
    std::string pages;
    for (const char* page : text_pages) pages.append(page, text_page_chars);
    struct {
        const char* name;
        const uint8_t* bytes;
        size_t length;
    } const images[] = {
        {"main_tune_image", main_tune_image, main_tune_image_length},
        {"dialog_tune_image", dialog_tune_image, dialog_tune_image_length},
    };
    for (const auto& image : images) {
        SCOPED_TRACE(image.name);
        api68_init_t init{};
        init.alloc = malloc;
        init.release = free;
        api68_t* engine = api68_init(&init);
        ASSERT_NE(engine, nullptr);
        ASSERT_EQ(api68_load_mem(engine, image.bytes, image.length), 0);
        api68_music_info_t info{};
        ASSERT_EQ(api68_music_info(engine, &info, 1), 0);
        // The texts lie in the engine's copy of the image: taken before it goes.
        const auto text = [](api68_text t) { return std::string(t.chars, t.length); };
        const std::string author = text(info.author), composer_read = text(info.composer),
                          title = text(info.title), image_title = text(info.image_title);
        api68_shutdown(engine);

        EXPECT_EQ(image_title, composer);
        EXPECT_EQ(title, composer) << "no track title of its own: the image's";
        EXPECT_EQ(composer_read, composer);
        EXPECT_EQ(author, alias);
        std::string credit = "MUSIC: ";
        for (char c : author) credit += static_cast<char>(toupper(static_cast<unsigned char>(c)));
        EXPECT_NE(pages.find(credit), std::string::npos) << "the pages do not say " << credit;
    }
}

} // namespace
