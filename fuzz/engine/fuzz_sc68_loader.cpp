// The SC68 loader on arbitrary bytes: it must fail or succeed cleanly, give
// back all its memory, and hand over tracks whose texts and data lie inside
// its own copy of the content.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/sc68_file.h"

namespace {

int live_blocks = 0;

void* counted_alloc(size_t size) {
    ++live_blocks;
    return malloc(size);
}

void counted_release(void* block) {
    if (block != nullptr) --live_blocks;
    free(block);
}

bool inside(const sc68_disk* disk, const void* p, uint32_t length) {
    auto* first = static_cast<const uint8_t*>(p);
    return first >= disk->content && first + length <= disk->content + disk->content_size;
}

// Texts point into the content (not zero-terminated) or are the "???" default.
bool literal_or_inside(const sc68_disk* disk, sc68_text text) {
    return inside(disk, text.chars, text.length) ||
           (text.length == 3 && memcmp(text.chars, "???", 4) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static engine_errors errors;
    const sc68_allocator allocator{counted_alloc, counted_release};
    // Most inputs would fail at the identification; give half of them a valid one.
    uint8_t* image = static_cast<uint8_t*>(malloc(size + sc68_id_size + 1));
    size_t length = size;
    if (size > 0 && (data[0] & 1) != 0) {
        memcpy(image, sc68_file_id, sc68_id_size);
        memcpy(image + sc68_id_size, data + 1, size - 1);
        length = sc68_id_size + size - 1;
    } else if (size > 0) {
        memcpy(image, data, size);
    }
    sc68_disk* disk = SC68file_load_mem(image, length, &allocator, &errors);
    if (disk != nullptr) {
        if (disk->tracks < 1 || disk->default_track >= static_cast<uint32_t>(disk->tracks)) abort();
        if (!literal_or_inside(disk, disk->title)) abort();
        for (int i = 0; i < disk->tracks; ++i) {
            const sc68_track& t = disk->track[i];
            if (t.data == nullptr || t.data_size == 0 || !inside(disk, t.data, t.data_size))
                abort();
            if (!literal_or_inside(disk, t.title) || !literal_or_inside(disk, t.author) ||
                !literal_or_inside(disk, t.composer))
                abort();
            if (t.rate == 0 || t.load_address == 0 || t.hardware == 0) abort();
            char copy[16];
            sc68_text_copy(t.title, copy, sizeof copy);
        }
        SC68file_free(disk, &allocator);
    }
    char text[engine_error_length];
    while (engine_error_take(&errors, text, sizeof text)) {
    }
    free(image);
    if (live_blocks != 0) abort();
    return 0;
}
