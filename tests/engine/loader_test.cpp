// The SC68 loader: every failure with its exact texts, the chunk walk's edge
// cases, the defaults and inheritance of the chunk table, and the track lengths.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "sc68_pack.h"
#include "test_support.h"

namespace {

std::vector<uint8_t> code_bytes() {
    return {0x4E, 0x75, 0x4E, 0x75};
} // rts, rts

// A valid one-track image; the base of most malformed rows.
std::vector<uint8_t> minimal_image() {
    std::vector<uint8_t> image = sc68_pack_begin();
    sc68_pack_chunk(&image, "MU", nullptr, 0);
    std::vector<uint8_t> code = code_bytes();
    sc68_pack_chunk(&image, "DA", code.data(), code.size());
    sc68_pack_finish(&image);
    return image;
}

// An empty vector may have no address; an empty image still has one.
const uint8_t* image_address(const std::vector<uint8_t>& image) {
    static const uint8_t nothing = 0;
    return image.empty() ? &nothing : image.data();
}

std::string stream_name(const std::vector<uint8_t>& image) {
    return mem_stream_name(image_address(image), image_address(image) + image.size());
}

struct load_result {
    sc68_disk* disk;
    std::vector<std::string> errors;
};

class loader_test : public ::testing::Test {
  protected:
    void SetUp() override {
        test_heap::reset();
        memset(&errors_, 0, sizeof errors_);
    }
    void TearDown() override {
        if (disk_ != nullptr) SC68file_free(disk_, &allocator_);
        EXPECT_EQ(test_heap::live, 0) << "the loader leaked or released too much";
    }
    load_result load(const std::vector<uint8_t>& image) {
        if (disk_ != nullptr) SC68file_free(disk_, &allocator_);
        disk_ = SC68file_load_mem(image_address(image), image.size(), &allocator_, &errors_);
        return {disk_, take_errors(&errors_)};
    }
    sc68_allocator allocator_ = test_allocator();
    engine_errors errors_;
    sc68_disk* disk_ = nullptr;
};

std::string text(sc68_text t) {
    return std::string(t.chars, t.length);
}

struct malformed_row {
    const char* name;
    std::function<std::vector<uint8_t>()> make;
    const char* first_text; // the loader's own text before the closing line, or null
    const char* reason;     // the closing line's reason
};

std::vector<uint8_t> with_base_size(uint32_t size) {
    std::vector<uint8_t> image = minimal_image();
    sc68_pack_put32(&image, sc68_id_size + 4, size);
    return image;
}

std::vector<uint8_t> content(std::function<void(std::vector<uint8_t>*)> add) {
    std::vector<uint8_t> image = sc68_pack_begin();
    add(&image);
    sc68_pack_finish(&image);
    return image;
}

const malformed_row malformed_rows[] = {
    {"empty", [] { return std::vector<uint8_t>(); }, "Not SC68 file : Missing ID", "read header"},
    {"55 bytes of the identification",
     [] { return std::vector<uint8_t>(sc68_file_id, sc68_file_id + 55); },
     "Not SC68 file : Missing ID", "read header"},
    {"identification without its zero",
     [] {
         std::vector<uint8_t> image = minimal_image();
         image[55] = ' ';
         return image;
     },
     "Not SC68 file : Missing ID", "read header"},
    {"no base chunk", [] { return std::vector<uint8_t>(sc68_file_id, sc68_file_id + 56); },
     "Not SC68 file : Missing BASE Chunk", "read header"},
    {"base chunk cut short",
     [] {
         std::vector<uint8_t> image = minimal_image();
         image.resize(sc68_id_size + 3);
         return image;
     },
     "Not SC68 file : Missing BASE Chunk", "read header"},
    {"base chunk id SC69",
     [] {
         std::vector<uint8_t> image = minimal_image();
         image[sc68_id_size + 3] = '9';
         return image;
     },
     "Not SC68 file : Missing BASE Chunk", "read header"},
    {"base size missing",
     [] {
         std::vector<uint8_t> image = minimal_image();
         image.resize(sc68_id_size + 4 + 3);
         return image;
     },
     "Not SC68 file : Weird BASE Chunk size", "read header"},
    {"base size 0", [] { return with_base_size(0); }, "Not SC68 file : Weird BASE Chunk size",
     "read header"},
    {"base size 8", [] { return with_base_size(8); }, "Not SC68 file : Weird BASE Chunk size",
     "read header"},
    {"base size -1", [] { return with_base_size(0xFFFFFFFFu); },
     "Not SC68 file : Weird BASE Chunk size", "read header"},
    {"base size most negative", [] { return with_base_size(0x80000000u); },
     "Not SC68 file : Weird BASE Chunk size", "read header"},
    {"content shorter than the base size",
     [] {
         std::vector<uint8_t> image = minimal_image();
         image.pop_back();
         return image;
     },
     nullptr, "read data"},
    {"base size far past the end", [] { return with_base_size(0x7FFFFFFFu); }, nullptr,
     "read data"},
    {"chunk without SC",
     [] {
         return content([](std::vector<uint8_t>* out) {
             sc68_pack_chunk(out, "MU", nullptr, 0);
             sc68_pack_chunk(out, "DA", "\x4e\x75", 2);
             sc68_pack_chunk(out, "FN", "x", 2);
             (*out)[out->size() - 10] = 'X'; // "XCFN"
         });
     },
     nullptr, "prematured end of file"},
    {"payload past the end",
     [] {
         std::vector<uint8_t> image = minimal_image();
         sc68_pack_put32(&image, image.size() - 4 - 4, 5); // DA claims 5 of its 4 bytes
         return image;
     },
     nullptr, "prematured end of file"},
    {"no track",
     [] { return content([](std::vector<uint8_t>* out) { sc68_pack_text(out, "FN", "t"); }); },
     "No music defined", "validation test"},
    {"first track without data",
     [] {
         return content([](std::vector<uint8_t>* out) {
             sc68_pack_chunk(out, "MU", nullptr, 0);
             sc68_pack_number(out, "TI", 10);
             sc68_pack_chunk(out, "MU", nullptr, 0);
             sc68_pack_chunk(out, "DA", "\x4e\x75", 2);
         });
     },
     "music #0 as no data", "validation test"},
    {"first track with an empty DA",
     [] {
         return content([](std::vector<uint8_t>* out) {
             sc68_pack_chunk(out, "MU", nullptr, 0);
             sc68_pack_chunk(out, "DA", nullptr, 0);
         });
     },
     "music #0 as no data", "validation test"},
};

TEST_F(loader_test, rejects_malformed_images_with_their_texts) {
    for (const malformed_row& row : malformed_rows) {
        SCOPED_TRACE(row.name);
        std::vector<uint8_t> image = row.make();
        load_result r = load(image);
        EXPECT_EQ(r.disk, nullptr);
        std::vector<std::string> expected;
        if (row.first_text != nullptr) expected.emplace_back(row.first_text);
        expected.push_back("SC68file_load(" + stream_name(image) + ") : Failed (" + row.reason +
                           ")");
        EXPECT_EQ(r.errors, expected);
    }
}

TEST_F(loader_test, null_image_is_an_open_failure) {
    load_result r = {SC68file_load_mem(nullptr, 100, &allocator_, &errors_), {}};
    r.errors = take_errors(&errors_);
    EXPECT_EQ(r.disk, nullptr);
    EXPECT_EQ(r.errors,
              std::vector<std::string>{"SC68file_load(mem://(nil):(nil)) : Failed (open failure)"});
}

TEST_F(loader_test, every_byte_of_the_identification_counts) {
    for (size_t i = 0; i < sc68_id_size; ++i) {
        std::vector<uint8_t> image = minimal_image();
        image[i] ^= 0x20;
        load_result r = load(image);
        EXPECT_EQ(r.disk, nullptr) << "byte " << i;
        ASSERT_FALSE(r.errors.empty());
        EXPECT_EQ(r.errors[0], "Not SC68 file : Missing ID") << "byte " << i;
    }
    EXPECT_NE(load(minimal_image()).disk, nullptr);
}

TEST_F(loader_test, track_chunk_before_the_first_track_names_its_id) {
    for (const char* id : {"MN", "AN", "CN", "RE", "D0", "AT", "TI", "FR", "FQ", "TY", "DA"}) {
        std::vector<uint8_t> image = content([id](std::vector<uint8_t>* out) {
            sc68_pack_text(out, "FN", "title");
            sc68_pack_number(out, id, 1);
            sc68_pack_chunk(out, "MU", nullptr, 0);
            sc68_pack_chunk(out, "DA", "\x4e\x75", 2);
        });
        load_result r = load(image);
        EXPECT_EQ(r.disk, nullptr) << id;
        EXPECT_EQ(r.errors, std::vector<std::string>{"SC68file_load(" + stream_name(image) +
                                                     ") : Failed (" + id + ")"});
    }
}

TEST_F(loader_test, one_to_seven_stray_bytes_are_rejected) {
    for (int stray = 0; stray <= 8; ++stray) {
        std::vector<uint8_t> image = minimal_image();
        // Stray bytes that look like the start of a chunk.
        const uint8_t tail[8] = {'S', 'C', 'F', 'N', 0, 0, 0, 0};
        image.insert(image.end(), tail, tail + stray);
        sc68_pack_finish(&image);
        load_result r = load(image);
        if (stray == 0 || stray == 8) {
            EXPECT_NE(r.disk, nullptr) << stray << " bytes"; // 8 bytes form an empty "FN"
        } else {
            EXPECT_EQ(r.disk, nullptr) << stray << " bytes";
            EXPECT_EQ(r.errors, std::vector<std::string>{"SC68file_load(" + stream_name(image) +
                                                         ") : Failed (prematured end of file)"});
        }
    }
}

TEST_F(loader_test, allocation_failures_are_reported_and_leak_nothing) {
    std::vector<uint8_t> image = content([](std::vector<uint8_t>* out) {
        for (int i = 0; i < 6; ++i) { // enough tracks to grow the track table
            sc68_pack_chunk(out, "MU", nullptr, 0);
            sc68_pack_chunk(out, "DA", "\x4e\x75", 2);
        }
    });
    int needed = 0;
    {
        test_heap::reset();
        load(image);
        ASSERT_NE(disk_, nullptr);
        needed = test_heap::allocations;
        SC68file_free(disk_, &allocator_);
        disk_ = nullptr;
        ASSERT_GE(needed, 4);
    }
    for (int fail = 0; fail < needed; ++fail) {
        test_heap::reset();
        test_heap::fail_at = fail;
        load_result r = load(image);
        EXPECT_EQ(r.disk, nullptr) << "allocation " << fail;
        EXPECT_EQ(r.errors, std::vector<std::string>{"SC68file_load(" + stream_name(image) +
                                                     ") : Failed (memory allocation)"});
        EXPECT_EQ(test_heap::live, 0) << "allocation " << fail;
    }
}

TEST_F(loader_test, unknown_chunks_are_skipped_whole) {
    std::vector<uint8_t> image = content([](std::vector<uint8_t>* out) {
        sc68_pack_number(out, "68", 7);
        sc68_pack_chunk(out, "MU", nullptr, 0);
        // A payload that looks like chunks must not be walked into.
        std::vector<uint8_t> fake = {'S', 'C', 'M', 'U', 0, 0, 0, 0,
                                     'S', 'C', 'E', 'F', 0, 0, 0, 0};
        sc68_pack_chunk(out, "LP", fake.data(), fake.size());
        sc68_pack_chunk(out, "ZZ", fake.data(), fake.size());
        sc68_pack_number(out, "LP", 0xFFFFFFFFu);
        sc68_pack_chunk(out, "DA", "\x4e\x75", 2);
    });
    load_result r = load(image);
    ASSERT_NE(r.disk, nullptr) << (r.errors.empty() ? "" : r.errors.back());
    EXPECT_EQ(r.disk->tracks, 1);
}

TEST_F(loader_test, end_chunk_stops_the_walk) {
    std::vector<uint8_t> image = minimal_image();
    sc68_pack_chunk(&image, "EF", nullptr, 0);
    const char garbage[] = "not a chunk at all"; // would fail if it were read
    image.insert(image.end(), garbage, garbage + sizeof garbage);
    sc68_pack_chunk(&image, "MU", nullptr, 0);
    sc68_pack_finish(&image);
    load_result r = load(image);
    ASSERT_NE(r.disk, nullptr);
    EXPECT_EQ(r.disk->tracks, 1);
    EXPECT_TRUE(r.errors.empty());
}

TEST_F(loader_test, bytes_behind_the_base_chunk_are_never_read) {
    std::vector<uint8_t> plain = minimal_image();
    std::vector<uint8_t> with_tail = plain;
    sc68_pack_chunk(&with_tail, "EF", nullptr, 0); // behind the base size, as in the tunes
    with_tail.push_back('x');
    ASSERT_NE(load(with_tail).disk, nullptr);
    uint32_t size = disk_->content_size;
    ASSERT_NE(load(plain).disk, nullptr);
    EXPECT_EQ(disk_->content_size, size);
}

// The shape of the program's own tunes, byte for byte.
TEST_F(loader_test, reads_the_embedded_tunes_shape) {
    std::vector<uint8_t> image = sc68_pack_begin();
    sc68_pack_text(&image, "FN", "Composer Name"); // 13 characters
    EXPECT_EQ(image.size(), 86u);
    sc68_pack_chunk(&image, "MU", nullptr, 0);
    EXPECT_EQ(image.size(), 94u);
    sc68_pack_text(&image, "AN", "Alia");
    sc68_pack_text(&image, "CN", "Composer Name");
    EXPECT_EQ(image.size(), 129u);
    sc68_pack_number(&image, "AT", 0x28EB8);
    sc68_pack_number(&image, "TI", 0xFFFFFFFFu);
    sc68_pack_number(&image, "TY", 4);
    sc68_pack_number(&image, "LP", 0xFFFFFFFFu);
    sc68_pack_chunk(&image, "D0", nullptr, 0);
    EXPECT_EQ(image.size(), 185u);
    std::vector<uint8_t> data(400, 0x4E);
    sc68_pack_chunk(&image, "DA", data.data(), data.size());
    sc68_pack_finish(&image);
    sc68_pack_chunk(&image, "EF", nullptr, 0);
    EXPECT_EQ(image.size(), 601u);

    load_result r = load(image);
    ASSERT_NE(r.disk, nullptr);
    EXPECT_EQ(r.disk->content_size, 537u - 8u);
    ASSERT_EQ(r.disk->tracks, 1);
    const sc68_track& t = r.disk->track[0];
    EXPECT_EQ(text(r.disk->title), "Composer Name");
    EXPECT_EQ(text(t.title), "Composer Name");
    EXPECT_EQ(text(t.author), "Alia");
    EXPECT_EQ(text(t.composer), "Composer Name");
    EXPECT_EQ(t.load_address, 0x28EB8u);
    EXPECT_EQ(t.hardware, 4u);
    EXPECT_EQ(t.rate, 50u);
    EXPECT_EQ(t.d0, 0u);
    EXPECT_EQ(t.ms, 4294966296u); // 0xFFFFFFFF * 1000 cut to 32 bits
    EXPECT_EQ(t.frames, 214748314u);
    EXPECT_EQ(t.data_size, 400u);
    EXPECT_EQ(memcmp(t.data, data.data(), 400), 0);
}

TEST_F(loader_test, track_lengths) {
    struct row {
        const char* name;
        uint32_t seconds, frames, rate;
        uint32_t want_frames, want_ms;
    } rows[] = {
        {"neither TI nor FR", 0, 0, 0, 0, 0},
        {"TI at 50 Hz", 180, 0, 0, 9000, 180000},
        {"TI at 60 Hz", 3, 0, 60, 180, 3000},
        {"TI cut to 32 bits", 0xFFFFFFFFu, 0, 0, 214748314u, 4294966296u},
        {"TI cut, 200 Hz", 5000000, 0, 200, static_cast<uint32_t>(uint64_t{705032704} * 200 / 1000),
         705032704u},
        {"FR decides over TI", 180, 100, 0, 100, 2000},
        {"FR at 60 Hz", 0, 90, 60, 90, 1500},
        {"64-bit product cut to 32 bits", 0, 0xFFFFFFF0u, 1, 0xFFFFFFF0u,
         static_cast<uint32_t>(uint64_t{0xFFFFFFF0u} * 1000)},
    };
    for (const row& w : rows) {
        sc68_pack_image layout;
        sc68_pack_track t;
        t.seconds = w.seconds;
        t.frames = w.frames;
        t.rate = w.rate;
        t.data = code_bytes();
        layout.tracks.push_back(t);
        load_result r = load(sc68_pack_build(layout));
        ASSERT_NE(r.disk, nullptr) << w.name;
        EXPECT_EQ(r.disk->track[0].frames, w.want_frames) << w.name;
        EXPECT_EQ(r.disk->track[0].ms, w.want_ms) << w.name;
    }
}

TEST_F(loader_test, zero_values_take_the_defaults) {
    std::vector<uint8_t> image = content([](std::vector<uint8_t>* out) {
        sc68_pack_chunk(out, "MU", nullptr, 0);
        sc68_pack_number(out, "AT", 0);
        sc68_pack_number(out, "FQ", 0);
        sc68_pack_number(out, "TY", 0);
        sc68_pack_chunk(out, "DA", "\x4e\x75", 2);
        sc68_pack_chunk(out, "MU", nullptr, 0);
        sc68_pack_number(out, "AT", 0x1000);
        sc68_pack_number(out, "FQ", 200);
        sc68_pack_number(out, "TY", 6);
        sc68_pack_number(out, "D0", 0x12345678);
    });
    load_result r = load(image);
    ASSERT_NE(r.disk, nullptr);
    const sc68_track* t = r.disk->track;
    EXPECT_EQ(t[0].load_address, 0x8000u);
    EXPECT_EQ(t[0].rate, 50u);
    EXPECT_EQ(t[0].hardware, 1u);
    EXPECT_EQ(t[1].load_address, 0x1000u);
    EXPECT_EQ(t[1].rate, 200u);
    EXPECT_EQ(t[1].hardware, 6u);
    EXPECT_EQ(t[1].d0, 0x12345678u);
    // A number chunk shorter than four bytes gives what it has.
    std::vector<uint8_t> shortened = content([](std::vector<uint8_t>* out) {
        sc68_pack_chunk(out, "MU", nullptr, 0);
        sc68_pack_chunk(out, "D0", "\x34\x12", 2);
        sc68_pack_chunk(out, "DA", "\x4e\x75", 2);
    });
    ASSERT_NE(load(shortened).disk, nullptr);
    EXPECT_EQ(disk_->track[0].d0, 0x1234u);
}

TEST_F(loader_test, texts_and_data_are_inherited_track_to_track) {
    std::vector<uint8_t> image = content([](std::vector<uint8_t>* out) {
        sc68_pack_chunk(out, "MU", nullptr, 0);
        sc68_pack_text(out, "AN", "first author");
        sc68_pack_chunk(out, "DA", "\x4e\x75\x4e\x71", 4);
        sc68_pack_chunk(out, "MU", nullptr, 0); // takes everything from track 1
        sc68_pack_chunk(out, "MU", nullptr, 0);
        sc68_pack_text(out, "MN", "third");
        sc68_pack_text(out, "CN", "third composer");
        sc68_pack_chunk(out, "DA", "\x4e\x71", 2);
        sc68_pack_chunk(out, "MU", nullptr, 0);
        sc68_pack_text(out, "AN", "fourth author");
        sc68_pack_text(out, "FN", "image title"); // image scope, even after the tracks
    });
    load_result r = load(image);
    ASSERT_NE(r.disk, nullptr);
    ASSERT_EQ(r.disk->tracks, 4);
    const sc68_track* t = r.disk->track;
    struct row {
        const char *title, *author, *composer;
        uint32_t size;
    } want[] = {
        {"image title", "first author", "first author", 4},
        {"image title", "first author", "first author", 4},
        {"third", "first author", "third composer", 2},
        {"third", "fourth author", "third composer", 2},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(text(t[i].title), want[i].title);
        EXPECT_EQ(text(t[i].author), want[i].author);
        EXPECT_EQ(text(t[i].composer), want[i].composer);
        EXPECT_EQ(t[i].data_size, want[i].size);
    }
    EXPECT_EQ(t[1].data, t[0].data);
    EXPECT_EQ(t[3].data, t[2].data);
}

TEST_F(loader_test, unknown_texts_and_default_track) {
    struct row {
        bool given;
        uint32_t value, want;
    } rows[] = {{false, 0, 0}, {true, 1, 1}, {true, 2, 2}, {true, 3, 0}, {true, 0xFFFFFFFFu, 0}};
    for (const row& w : rows) {
        sc68_pack_image layout;
        layout.default_given = w.given;
        layout.default_track = w.value;
        for (int i = 0; i < 3; ++i) {
            sc68_pack_track t;
            if (i == 0) t.data = code_bytes();
            layout.tracks.push_back(t);
        }
        load_result r = load(sc68_pack_build(layout));
        ASSERT_NE(r.disk, nullptr);
        EXPECT_EQ(r.disk->default_track, w.want) << w.value;
        EXPECT_EQ(text(r.disk->title), "???");
        EXPECT_EQ(text(r.disk->track[0].title), "???");
        EXPECT_EQ(text(r.disk->track[0].author), "???");
        EXPECT_EQ(text(r.disk->track[0].composer), "???");
    }
}

TEST_F(loader_test, text_without_its_zero_stays_inside_its_chunk) {
    std::vector<uint8_t> image = content([](std::vector<uint8_t>* out) {
        sc68_pack_chunk(out, "FN", "abc", 3);
        sc68_pack_chunk(out, "MU", nullptr, 0);
        sc68_pack_chunk(out, "DA", "\x4e\x75", 2);
    });
    ASSERT_NE(load(image).disk, nullptr);
    EXPECT_EQ(text(disk_->title), "abc");
    char out[3];
    sc68_text_copy(disk_->title, out, sizeof out);
    EXPECT_STREQ(out, "ab");
}

TEST_F(loader_test, length_handed_over_may_exceed_the_image) {
    std::vector<uint8_t> image = minimal_image();
    image.resize(image.size() + 1000, 0xAA);
    load_result r = load(image);
    ASSERT_NE(r.disk, nullptr);
    EXPECT_TRUE(r.errors.empty());
}

#ifdef FUZZ_CORPUS_DIR
// The loader target's seeds are our own images in the shape the target takes
// (an odd first byte stands for the identification text): each must come
// through the ID check and load, or the fuzzer starts from nothing but
// rejections.
TEST_F(loader_test, every_fuzz_seed_reaches_the_loader_and_loads) {
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(FUZZ_CORPUS_DIR "/sc68_loader")) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> seed{std::istreambuf_iterator<char>(in), {}};
        ASSERT_FALSE(seed.empty());
        ASSERT_EQ(seed[0] & 1, 1) << "its first byte does not bring the identification text";
        std::vector<uint8_t> image(sc68_file_id, sc68_file_id + sc68_id_size);
        image.insert(image.end(), seed.begin() + 1, seed.end());
        load_result r = load(image);
        EXPECT_NE(r.disk, nullptr) << (r.errors.empty() ? "" : r.errors.back());
        ++seeds;
    }
    EXPECT_GE(seeds, 3);
}
#endif

} // namespace
