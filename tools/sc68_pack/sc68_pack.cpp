/*
 * Builds an SC68 image in a growing byte vector: an identification text, the outer "SC68" header,
 * then chunks laid end to end. The outer size stays zero until the finishing step patches it from
 * the vector's length, so that step has to follow the last chunk. The build function runs the
 * whole sequence from a layout description.
 */
#include "sc68_pack.h"

#include <cstring>

#include "engine/byte_order.h"
#include "engine/sc68_file.h"

std::vector<uint8_t> sc68_pack_begin() {
    std::vector<uint8_t> image(sc68_id_size + 8, 0);
    memcpy(image.data(), sc68_file_id, sc68_id_size);
    memcpy(image.data() + sc68_id_size, "SC68", 4);
    return image;
}

void sc68_pack_put32(std::vector<uint8_t>* image, size_t offset, uint32_t value) {
    byte_order_put_le32(image->data() + offset, value);
}

void sc68_pack_chunk(std::vector<uint8_t>* image, const char* id, const void* payload,
                     size_t size) {
    // An offset rather than a pointer, because the resize may move the bytes.
    size_t at = image->size();
    image->resize(at + 8 + size);
    (*image)[at] = 'S';
    (*image)[at + 1] = 'C';
    (*image)[at + 2] = static_cast<uint8_t>(id[0]);
    (*image)[at + 3] = static_cast<uint8_t>(id[1]);
    sc68_pack_put32(image, at + 4, static_cast<uint32_t>(size));
    // A chunk without payload, such as "MU", passes a null pointer, which memcpy must not be given
    // even for zero bytes.
    if (size > 0) memcpy(image->data() + at + 8, payload, size);
}

void sc68_pack_number(std::vector<uint8_t>* image, const char* id, uint32_t value) {
    uint8_t bytes[4];
    byte_order_put_le32(bytes, value);
    sc68_pack_chunk(image, id, bytes, 4);
}

void sc68_pack_text(std::vector<uint8_t>* image, const char* id, const std::string& text) {
    sc68_pack_chunk(image, id, text.c_str(), text.size() + 1);
}

void sc68_pack_finish(std::vector<uint8_t>* image) {
    // The size counts its own 8-byte header but not the identification text: a lone empty chunk
    // gives 8 + 8 = 16.
    sc68_pack_put32(image, sc68_id_size + 4, static_cast<uint32_t>(image->size() - sc68_id_size));
}

std::vector<uint8_t> sc68_pack_build(const sc68_pack_image& layout) {
    std::vector<uint8_t> image = sc68_pack_begin();
    if (!layout.title.empty()) sc68_pack_text(&image, "FN", layout.title);
    if (layout.default_given) sc68_pack_number(&image, "DF", layout.default_track);
    for (const sc68_pack_track& t : layout.tracks) {
        sc68_pack_chunk(&image, "MU", nullptr, 0);
        if (!t.title.empty()) sc68_pack_text(&image, "MN", t.title);
        if (!t.author.empty()) sc68_pack_text(&image, "AN", t.author);
        if (!t.composer.empty()) sc68_pack_text(&image, "CN", t.composer);
        if (!t.replay.empty()) sc68_pack_text(&image, "RE", t.replay);
        // Zero is a value worth writing here, so a flag tells whether it was given; the numbers
        // below use zero for absent.
        if (t.d0_given) sc68_pack_number(&image, "D0", t.d0);
        if (t.load_address != 0) sc68_pack_number(&image, "AT", t.load_address);
        if (t.seconds != 0) sc68_pack_number(&image, "TI", t.seconds);
        if (t.frames != 0) sc68_pack_number(&image, "FR", t.frames);
        if (t.rate != 0) sc68_pack_number(&image, "FQ", t.rate);
        if (t.hardware != 0) sc68_pack_number(&image, "TY", t.hardware);
        if (!t.data.empty()) sc68_pack_chunk(&image, "DA", t.data.data(), t.data.size());
    }
    sc68_pack_finish(&image);
    return image;
}
