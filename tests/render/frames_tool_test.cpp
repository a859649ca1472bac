// Runs the built cracktro-frames and checks its arguments and outputs against
// the same frames composed in this process.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "render/cube.h"
#include "render/page_text.h"
#include "render/screen_buffer.h"
#include "render/typer.h"
#include "render_fixture.h"
#include "shared/intro_state.h"
#include "shell/intro_compose.h"
#include "test_program.h"
#include "timeline/pacing.h"
#include "timeline/timeline.h"

namespace fs = std::filesystem;

namespace {

using run_result = test_program_result;

// Each call starts a new process, so the tool begins from its own fresh state and shares none of
// this process's globals. A test that composes several comparisons here has to reset the render
// state itself between them.
run_result run_tool(const std::string& args) {
    return test_run_program(CRACKTRO_FRAMES_TOOL, args);
}

// Gives each test a scratch directory of its own. Input files such as page texts go straight into
// `scratch`, while `dir` is the output path handed to the tool, so whether `dir` exists tells if
// the tool wrote anything.
class frames_tool : public render_test {
  protected:
    void SetUp() override {
        render_test::SetUp();
        // The tool makes `dir` itself: it is not there yet.
        scratch = test_scratch_directory("cracktro-frames-test");
        // A fatal failure in SetUp makes gtest skip the test body, but TearDown still runs. That
        // is why TearDown looks at `scratch` again before it removes anything.
        ASSERT_FALSE(scratch.empty());
        dir = scratch / "frames";
    }
    void TearDown() override {
        if (!scratch.empty()) fs::remove_all(scratch);
        render_test::TearDown();
    }
    // `dir` lies inside `scratch`, so removing `scratch` also removes whatever the tool wrote.
    fs::path scratch, dir;
};

TEST_F(frames_tool, bad_arguments_are_usage_errors_that_point_to_the_help) {
    // Where a case names an output, it is there so that the other argument is the only thing
    // wrong: `--every 0` and `--frames 0` must be refused for their values and not for a missing
    // `--out`.
    const char* cases[] = {
        "",
        "--frames",
        "--frames x",
        "--frames -1",
        "--frames 3 --every 0 --out DIR",
        "--frames 3 --every 2",
        "--frames 3 --raw",
        "--out DIR",
        "--frames 0 --out DIR",
        "--frames 3 --step abc",
        "--frames 3 --step nan",
        "--frames 3 --step -1",
        "--frames 3 --hold-frames 0",
        "--frames 3 --flip-from 1.5",
        "--frames 3 --bogus",
        "--frames 3 --dump-model",
        // Frames with nowhere to go, or nothing asked at all.
        "--frames 600",
        "--frames 600 --every 60",
        "--step 2",
        "--hold-frames 7 --flip-from 3",
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        std::string args = c;
        // DIR stands for the output path, known only at run time. Cases without it keep their text
        // as it is.
        if (const auto at = args.find("DIR"); at != std::string::npos)
            args.replace(at, 3, dir.string());
        const run_result r = run_tool(args);
        EXPECT_EQ(r.status, 2);
        // rfind with position 0 can match only at the very start, so this is a test for a prefix.
        EXPECT_EQ(r.err.rfind("cracktro-frames: ", 0), 0u) << r.err;
        const std::string pointer = "\nTry 'cracktro-frames --help' for more.\n";
        // Must be fatal: with a shorter message the unsigned subtraction in the next check would
        // wrap and substr would throw.
        ASSERT_GE(r.err.size(), pointer.size()) << r.err;
        EXPECT_EQ(r.err.substr(r.err.size() - pointer.size()), pointer) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2)
            << "what is wrong, then where to look";
        // Arguments are judged before any output is made, so even the cases with a good `--out`
        // leave no directory behind.
        EXPECT_FALSE(fs::exists(dir));
    }
}

// The failures come from the kind of path and not from permissions, so they also happen for a user
// who may write anywhere: a directory wanted below or in place of a plain file, and a file wanted
// below a plain file or in place of a directory.
TEST_F(frames_tool, unwritable_paths_are_reported_with_status_1) {
    fs::create_directories(dir);
    const fs::path file = dir / "plain-file";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the tool meets it.
    std::ofstream(file) << "x";
    const struct {
        std::string args;
        std::string mentions;
    } cases[] = {
        {"--frames 1 --out " + (file / "sub").string(), (file / "sub").string()},
        {"--frames 1 --out " + file.string(), file.string()},
        {"--dump-model " + (file / "model.json").string(), (file / "model.json").string()},
        {"--dump-model " + dir.string(), dir.string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const run_result r = run_tool(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("cracktro-frames: cannot"), std::string::npos) << r.err;
        // The message has to name the path that failed, which for the first case is the
        // subdirectory and not the file above it.
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    }
}

uint32_t big_endian_32(const uint8_t* p) {
    // PNG stores its numbers with the highest byte first: 0, 0, 1, 64 gives 256 + 64 = 320. Each
    // byte is widened to unsigned before its shift, because a byte of 128 or more shifted by 24
    // would not fit a signed int.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// A PNG of 8-bit RGB read back with zlib's inflate: its chunks walked (each
// CRC checked), its IDAT data inflated, each scanline's filter byte checked
// to be 0 (none, as written) and taken off. The pixels, or an empty vector
// after a failure.
std::vector<uint8_t> png_pixels_by_inflate(const std::vector<uint8_t>& png, int width, int height) {
    std::vector<uint8_t> deflated;
    // Starts behind the 8-byte signature. A chunk is 4 bytes of length, 4 of type, its data and 4
    // of CRC, so 12 bytes is the smallest one and 12 + length the way to the next.
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = big_endian_32(&png[at]);
        // A length that reaches past the end would make the CRC and the data below read outside
        // the vector. The walk stops, and the checks on the inflated size report what is lacking.
        if (at + 12 + length > png.size()) break;
        const uint8_t* type = &png[at + 4];
        // The CRC covers the type and the data but not the length, hence 4 + length bytes from the
        // type on. The inner call with a null pointer returns zlib's starting value.
        const uLong crc = crc32(crc32(0, nullptr, 0), type, uInt(4 + length));
        EXPECT_EQ(crc, big_endian_32(&png[at + 8 + length]))
            << std::string(reinterpret_cast<const char*>(type), 4);
        // The IDAT chunks together hold one zlib stream, which may be cut anywhere, so their data
        // is joined first and inflated once.
        if (std::memcmp(type, "IDAT", 4) == 0)
            deflated.insert(deflated.end(), type + 4, type + 4 + length);
        at += 12 + length;
    }
    // One filter byte precedes the pixels of each row: for 320 columns a row takes 961 bytes, and
    // 200 rows take 192,200.
    const size_t stride = size_t(width) * 3 + 1;
    std::vector<uint8_t> raw(stride * size_t(height) + 1); // one more: nothing may be left over
    // uncompress takes the room available here and puts the number of bytes written in its place.
    // With room for one byte too many, a stream of 192,201 bytes shows as a wrong count, and a
    // longer one fails for want of room.
    uLongf inflated = uLongf(raw.size());
    const int result = uncompress(raw.data(), &inflated, deflated.data(), uLong(deflated.size()));
    EXPECT_EQ(result, Z_OK);
    EXPECT_EQ(inflated, stride * size_t(height));
    // The expectations above do not end the function, so this return keeps the row loop from
    // reading bytes that were never inflated. The caller sees the empty vector as a size that
    // differs.
    if (result != Z_OK || inflated != stride * size_t(height)) return {};
    std::vector<uint8_t> pixels;
    for (int y = 0; y < height; ++y) {
        EXPECT_EQ(raw[size_t(y) * stride], 0) << "the filter of row " << y;
        // Copies row y without its filter byte: row 1 of a 320-pixel picture is bytes 962 to 1921.
        pixels.insert(pixels.end(), raw.begin() + long(size_t(y) * stride + 1),
                      raw.begin() + long(size_t(y + 1) * stride));
    }
    return pixels;
}

// The intro's own flip and hold at 60 frames a second, from its timeline.
const int timeline_flip_from = int(timeline_refreshes_past(cube_flip_delay_seconds, 60));
const int timeline_hold = int(timeline_refreshes_past(page_hold_seconds(), 60));

// The frames composed here as the exporter should compose them.
void run_frames_here(int frames, int flip_from, int hold_frames, float step) {
    // Works on the globals as they stand and does not reset them, so the frame numbers are right
    // only from a freshly reset state. A step of 1 runs with the scale switched off, and any other
    // step with it on.
    use_frame_scale = step != 1.0f;
    frame_scale = step;
    // Frames count from 1, so -1 matches none of them until a page has been completed.
    int clear_at = -1;
    for (int frame = 1; frame <= frames; ++frame) {
        // The flip and the end of a hold both take effect before their frame is composed. Doing
        // either after it would shift the picture by one frame against the tool's.
        if (frame >= flip_from) cube_flip_enabled = true;
        if (frame == clear_at) page_complete = false;
        const bool was = page_complete;
        intro_compose_software();
        // Only the change from incomplete to complete starts a hold. Were `page_complete` alone
        // tested, each frame of the hold would push its end further away. With a hold of 2, a page
        // completed in frame 2074 is released before frame 2076 is composed.
        if (!was && page_complete) clear_at = frame + hold_frames;
    }
}

std::vector<uint8_t> buffer_copy() {
    return std::vector<uint8_t>(screen_buffer, screen_buffer + screen_buffer_bytes);
}

TEST_F(frames_tool, writes_the_chosen_frames_as_png_and_raw) {
    // Five frames with every second one chosen gives 2 and 4, and the last frame, 5, is written
    // although 2 does not divide it.
    const run_result r = run_tool("--frames 5 --every 2 --raw --out " + dir.string());
    ASSERT_EQ(r.status, 0) << r.err;
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    // Comparing the whole set also catches files that should not be there, such as frames 1 and 3.
    EXPECT_EQ(names,
              (std::set<std::string>{"frame-00002.png", "frame-00002.rgba", "frame-00004.png",
                                     "frame-00004.rgba", "frame-00005.png", "frame-00005.rgba"}));

    // Stops at frame 4 and not at 5, since the buffer holds only the latest frame and both files
    // examined below are frame 4's.
    run_frames_here(4, timeline_flip_from, timeline_hold, 1.0f);
    EXPECT_EQ(test_read_bytes(dir / "frame-00004.rgba"), buffer_copy());

    // The PNG: signature, a 320 x 200 8-bit RGB header, chunks with good CRCs.
    const std::vector<uint8_t> png = test_read_bytes(dir / "frame-00004.png");
    // 33 bytes are the signature (8) and the whole IHDR chunk (4 + 4 + 13 + 4). The fixed offsets
    // below rely on them.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    EXPECT_EQ(std::memcmp(png.data() + 12, "IHDR", 4), 0);
    // Width 320 as 1 * 256 + 64, height 200, 8 bits a channel, colour type 2 for RGB, then zero
    // for the compression, the filter method and no interlacing.
    const uint8_t ihdr[] = {0, 0, 1, 64, 0, 0, 0, 200, 8, 2, 0, 0, 0};
    EXPECT_EQ(std::memcmp(png.data() + 16, ihdr, sizeof ihdr), 0);
    // The last chunk has no data, so its CRC depends on the type alone and is the same in any PNG.
    EXPECT_EQ(std::memcmp(png.data() + png.size() - 8, "IEND\xae\x42\x60\x82", 8), 0);

    // Compressed: a frame of flat colours takes a few kilobytes where its
    // pixels take 192,000 (frames measured 1.6 to 4.5 kB).
    EXPECT_LT(png.size(), 20000u);

    // Decoded, it is the shown picture: the back layer over the grey band,
    // the front layer over both. Inflated here, and by an independent reader.
    std::vector<uint8_t> expected(320u * 200u * 3u);
    int shown_back = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            // The front layer lies in the same buffer, starting at row 256, so its pixel for (x,
            // y) is 256 rows further down.
            const pixel_rgba back = read_pixel(x, y), front = read_pixel(x, 256 + y);
            uint8_t* want = &expected[(size_t(y) * 320 + x) * 3];
            want[0] = want[1] = want[2] = 34;
            // The order of these assignments is the order of the layers: the grey first, then the
            // back layer, then the front, each replacing what is under it only where its alpha is
            // 255.
            if (back.a == 255) want[0] = back.r, want[1] = back.g, want[2] = back.b, ++shown_back;
            if (front.a == 255) want[0] = front.r, want[1] = front.g, want[2] = front.b;
        }
    }
    // Of the 64,000 pixels a good part must come from the back layer, or the comparison would say
    // little about how the layers are put together.
    EXPECT_GT(shown_back, 10000);
    // Turns a byte index into a pixel for the message: byte 963 belongs to pixel 321, which is (1,
    // 1). The sizes are compared first, so the loop cannot run past `expected`.
    const auto first_difference = [&](const std::vector<uint8_t>& got) {
        if (got.size() != expected.size()) return "sizes " + std::to_string(got.size());
        for (size_t i = 0; i < got.size(); ++i)
            if (got[i] != expected[i])
                return "first at (" + std::to_string(i / 3 % 320) + ", " +
                       std::to_string(i / 3 / 320) + ")";
        return std::string("none");
    };
    const std::vector<uint8_t> inflated = png_pixels_by_inflate(png, 320, 200);
    EXPECT_TRUE(inflated == expected) << "inflated: " << first_difference(inflated);

#ifdef _WIN32
    GTEST_SKIP() << "ImageMagick decodes it on Linux; the Windows build's PNG is compared with "
                    "Linux's byte for byte";
#endif
    // The rgb: format is bare bytes in row order without a header, so the file can be compared
    // with `expected` directly.
    const fs::path rgb = dir / "picture.rgb";
    const std::string convert = "convert " + (dir / "frame-00004.png").string() +
                                " -depth 8 rgb:" + rgb.string() + " 2>/dev/null";
    // Any status but 0 ends the test as skipped at this point. The checks made before it still
    // count.
    if (std::system(convert.c_str()) != 0) GTEST_SKIP() << "ImageMagick's convert is not installed";
    const std::vector<uint8_t> pixels = test_read_bytes(rgb);
    EXPECT_TRUE(pixels == expected) << "ImageMagick: " << first_difference(pixels);
}

// The frame in which page 1's first visible character is typed when page 0's
// hold lasts two frames: page 0 completes in frame 2074, the hold ends before
// frame 2076, which adds a step, and step n of page 1 comes in 2075 + 2n.
int first_visible_frame_after_short_hold() {
    // Needs a character other than a space somewhere on page 1, or the search would run on past
    // the page.
    int k = 0;
    while (text_pages[1][k] == ' ') ++k;
    // Characters 0 to k take k + 1 steps, and each full row of 60 before k costs one more. For k =
    // 65 that is 66 + 1 = 67 steps, so the frame would be 2075 + 134 = 2209.
    const int step = k + 1 + k / 60; // the row breaks before it
    return 2075 + 2 * step;
}

TEST_F(frames_tool, flip_hold_and_step_options_drive_the_frames) {
    const int hold_frame = first_visible_frame_after_short_hold();
    // `args` is what the tool is told, the other fields are what the frames here are composed
    // with. An option left out of `args` has the timeline's value or a step of 1 here, so the
    // defaults are checked too.
    const struct {
        int frames, flip_from, hold;
        float step;
        std::string args;
    } cases[] = {
        {10, 3, timeline_hold, 1.0f, "--flip-from 3"},
        {hold_frame, timeline_flip_from, 2, 1.0f, "--hold-frames 2"},
        {9, timeline_flip_from, timeline_hold, 2.0f, "--step 2"},
        {9, timeline_flip_from, timeline_hold, 0.5f, "--step 0.5"},
        // The timeline's own flip and hold, past both.
        {2200, timeline_flip_from, timeline_hold, 1.0f, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // Both sides start anew for each case: the render state because the previous case advanced
        // it, and the directory so that a file from an earlier run cannot pass for this one's.
        render_reset_all();
        fs::remove_all(dir);
        const std::string frames = std::to_string(c.frames);
        const run_result r =
            run_tool("--frames " + frames + " --raw --out " + dir.string() + " " + c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        run_frames_here(c.frames, c.flip_from, c.hold, c.step);
        char name[32];
        std::snprintf(name, sizeof name, "frame-%05d.rgba", c.frames);
        EXPECT_EQ(test_read_bytes(dir / name), buffer_copy());
        // Shows that the short hold really reached page 1. Otherwise the two buffers could agree
        // while neither had got past page 0. The index is that of the next character, so the one
        // just typed is before it.
        if (c.hold == 2) {
            EXPECT_EQ(typer_page, 1);
            EXPECT_NE(typer_char_index, 0);
            EXPECT_NE(text_pages[1][typer_char_index - 1], ' ') << "a visible character was typed";
        }
    }
}

void write_text(const fs::path& path, const std::string& text) {
    // Binary mode keeps "\n" as one byte on Windows too, so the tool reads exactly the text given.
    std::ofstream(path, std::ios::binary) << text;
}

// The cell of the character in `column` and `row` of the text area, against
// the glyph rows the font table gives (4 left, 2 middle, 1 right pixel).
void expect_typed(int column, int row, const char* glyph_rows) {
    // Each digit is one row of three pixels: 5 is 101 in binary, left and right set and the middle
    // clear. The fourth column and the eighth row must be blank, as they separate the characters.
    // The test of j comes before the shift, which would otherwise be by -1.
    for (int r = 0; r < 8; ++r)
        for (int j = 0; j < 4; ++j) {
            const int bits = r < 7 ? glyph_rows[r] - '0' : 0;
            const bool on = j < 3 && ((bits >> (2 - j)) & 1) != 0;
            EXPECT_EQ(read_pixel(40 + 4 * column + j, 256 + 12 * row + r).a, on ? 255 : 0)
                << "cell row " << r << " column " << j;
        }
}

TEST_F(frames_tool, pages_option_types_the_files_pages) {
    const fs::path file = scratch / "greetings.txt";
    // Two pages, so that the second follows the first; written as they show.
    write_text(file, "Q.\n\n  HELLO, WORLD\n%\nSECOND PAGE - ONE + ONE\n");
    // Static because the typer is given this array's address and may still hold it when the test
    // body has returned.
    static char pages[text_page_count][text_page_slot];
    page_text_error error;
    ASSERT_TRUE(
        page_text_parse("Q.\n\n  HELLO, WORLD\n%\nSECOND PAGE - ONE + ONE\n", pages, &error));
    // Frame 4 is enough for the first two characters, and by frame 2200, with the hold cut to two
    // frames, typing has moved on from the first page.
    const struct { int frames; } cases[] = {{4}, {2200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        render_reset_all();
        fs::remove_all(dir);
        const run_result r = run_tool("--frames " + std::to_string(c.frames) + " --raw --out " +
                                      dir.string() + " --hold-frames 2 --pages " + file.string());
        ASSERT_EQ(r.status, 0) << r.err;
        // Comes after the reset and before the first frame, so that both runs type these pages
        // from their beginning.
        typer_use_pages(pages);
        run_frames_here(c.frames, timeline_flip_from, 2, 1.0f);
        char name[32];
        std::snprintf(name, sizeof name, "frame-%05d.rgba", c.frames);
        const std::vector<uint8_t> tool_frame = test_read_bytes(dir / name);
        EXPECT_TRUE(tool_frame == buffer_copy());
        if (c.frames == 4) {
            // Q and a full stop, as the font draws them, in the tool's frame.
            std::memcpy(screen_buffer, tool_frame.data(), screen_buffer_bytes);
            // expect_typed reads `screen_buffer`, which is why the tool's frame was copied there.
            // This way the glyphs are checked in the tool's output, not merely in the frame
            // composed here.
            expect_typed(0, 0, "2555573");
            expect_typed(1, 0, "0000044");
        }
    }
}

TEST_F(frames_tool, pages_and_tune_files_that_cannot_be_used_end_with_status_1) {
    fs::create_directories(scratch);
    const fs::path pages = scratch / "pages.txt", big = scratch / "big.txt";
    // The small d is the third character of the second line, which is where the message must place
    // it.
    write_text(pages, "GOOD\nBAd\n");
    // One byte more than the largest file accepted.
    write_text(big, std::string(page_text_largest + 1, ' '));
    const std::string tunes = CRACKTRO_TUNES_DIR;
    const struct {
        std::string args, said;
    } cases[] = {
        {"--pages " + pages.string(), pages.string() + ":2:3: 'd' is not in the font"},
        {"--pages " + big.string(), "cannot use " + big.string() + ": it is larger than 64 kB"},
        {"--pages " + (scratch / "none.txt").string(), "cannot open"},
        {"--tune " + pages.string(),
         "cannot load " + pages.string() + ": it is not an SC68 music image"},
        {"--tune " + (scratch / "none.sc68").string(), "cannot open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const run_result r = run_tool("--frames 3 --out " + dir.string() + " " + c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("cracktro-frames: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        // Page and tune files are loaded before the output directory is made, so a bad one leaves
        // nothing behind.
        EXPECT_FALSE(fs::exists(dir)) << "nothing is written";
    }
    // A tune that plays: the frames are those without it.
    const run_result r = run_tool("--frames 3 --raw --out " + dir.string() + " --tune " + tunes +
                                  "/dialog_tune.sc68");
    ASSERT_EQ(r.status, 0) << r.err;
    // No reset is needed: until here only the tool's processes have drawn anything in this test.
    run_frames_here(3, timeline_flip_from, timeline_hold, 1.0f);
    EXPECT_TRUE(test_read_bytes(dir / "frame-00003.rgba") == buffer_copy());
}

// Just enough JSON to read back the dump: numbers, strings, arrays, objects.
struct json_reader {
    // A reference, so the text must outlive the reader. `at` is the next character to read and
    // moves only forward.
    const std::string& s;
    size_t at = 0;
    void space() {
        while (at < s.size() && std::isspace(uint8_t(s[at]))) ++at;
    }
    // Takes the character only if it comes next after any spaces. On a mismatch it stays in front
    // of it, so the caller can try something else.
    bool eat(char c) {
        space();
        if (at < s.size() && s[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
    std::string string() {
        space();
        std::string out;
        if (s[at++] != '"') return "<not a string>";
        while (at < s.size() && s[at] != '"') {
            if (s[at] == '\\') ++at;
            out += s[at++];
        }
        ++at;
        return out;
    }
    double number() {
        space();
        size_t used = 0;
        // stod stops at the first character that is not part of the number and reports how many it
        // used: "12, 5" gives 12 and moves on by 2. It throws if there is no number at all.
        const double v = std::stod(s.substr(at), &used);
        at += used;
        return v;
    }
    std::vector<double> numbers() {
        std::vector<double> out;
        eat('[');
        // Expects at least one number. The results of the bracket checks are dropped, since a list
        // of the wrong shape shows in the size the caller tests or in the next symbol it wants.
        do out.push_back(number());
        while (eat(','));
        eat(']');
        return out;
    }
};

TEST_F(frames_tool, dumps_the_model_and_the_pages) {
    fs::create_directories(dir);
    const fs::path file = dir / "model.json";
    ASSERT_EQ(run_tool("--dump-model " + file.string()).status, 0);
    const std::vector<uint8_t> bytes = test_read_bytes(file);
    const std::string text(bytes.begin(), bytes.end());
    json_reader j{text};

    // The keys are read in a fixed order, vertices, decals, pages, so a dump with the same content
    // in another order fails.
    ASSERT_TRUE(j.eat('{'));
    EXPECT_EQ(j.string(), "vertices");
    ASSERT_TRUE(j.eat(':'));
    ASSERT_TRUE(j.eat('['));
    for (int i = 0; i < cube_model_vertex_count; ++i) {
        const std::vector<double> v = j.numbers();
        ASSERT_EQ(v.size(), 3u);
        // Compared without a tolerance: the dump must carry enough digits for each coordinate to
        // read back as the very same value.
        EXPECT_EQ(v[0], object_vertices[i].x) << i;
        EXPECT_EQ(v[1], object_vertices[i].y) << i;
        EXPECT_EQ(v[2], object_vertices[i].z) << i;
        // A comma must stand between elements and none after the last, where JSON does not allow
        // it.
        if (i + 1 < cube_model_vertex_count) {
            ASSERT_TRUE(j.eat(','));
        }
    }
    ASSERT_TRUE(j.eat(']'));
    ASSERT_TRUE(j.eat(','));
    EXPECT_EQ(j.string(), "decals");
    ASSERT_TRUE(j.eat(':'));
    ASSERT_TRUE(j.eat('['));
    for (int i = 0; i < cube_model_decal_entries; ++i) {
        const std::vector<double> e = j.numbers();
        ASSERT_EQ(e.size(), 2u);
        EXPECT_EQ(e[0], cube_model_decals[i].a) << i;
        EXPECT_EQ(e[1], cube_model_decals[i].b) << i;
        if (i + 1 < cube_model_decal_entries) {
            ASSERT_TRUE(j.eat(','));
        }
    }
    ASSERT_TRUE(j.eat(']'));
    ASSERT_TRUE(j.eat(','));
    EXPECT_EQ(j.string(), "pages");
    ASSERT_TRUE(j.eat(':'));
    ASSERT_TRUE(j.eat('['));
    // The text as it shows: the font draws '+' as a full stop, ',' as a
    // hyphen, '-' as a comma and '.' as a plus sign.
    std::vector<std::string> shown;
    for (int p = 0; p < text_page_count; ++p) {
        // 1020 is 17 rows of 60 characters. The slot's bytes after them are not part of the text.
        std::string page_text(text_pages[p], 1020);
        for (char& c : page_text) {
            const char* from = "+,-.";
            const char* to = ".-,+";
            // strchr also finds the terminating zero of `from`, so a zero byte needs its own test.
            // The two strings pair by position: '-' is at index 2 of `from` and becomes the ',' at
            // index 2 of `to`.
            if (const char* at = std::strchr(from, c); at != nullptr && c != '\0')
                c = to[at - from];
        }
        shown.push_back(page_text);
    }
    // These sentences are written out by hand, so a full stop and a hyphen are checked against
    // real text and not only against the mapping above.
    EXPECT_NE(shown[0].find("WELCOME TO OUR LITTLE CUBE. IT SPINS"), std::string::npos);
    EXPECT_NE(shown[0].find("STARTS TO TUMBLE - FIFTEEN FLIPS"), std::string::npos);
    for (int p = 0; p < text_page_count; ++p) {
        EXPECT_EQ(j.string(), shown[size_t(p)]) << p;
        if (p + 1 < text_page_count) {
            ASSERT_TRUE(j.eat(','));
        }
    }
    ASSERT_TRUE(j.eat(']'));
    EXPECT_TRUE(j.eat('}'));
}

TEST_F(frames_tool, dumps_the_pages_it_is_given) {
    fs::create_directories(dir);
    const fs::path pages = dir / "pages.txt", file = dir / "model.json";
    write_text(pages, "ONE. TWO, THREE - FOUR + FIVE\n");
    ASSERT_EQ(run_tool("--pages " + pages.string() + " --dump-model " + file.string()).status, 0);
    const std::vector<uint8_t> bytes = test_read_bytes(file);
    const std::string text(bytes.begin(), bytes.end());
    // The dump shows the punctuation as the file has it: reading the page swaps the codes for the
    // font, and dumping swaps them back.
    const std::string row = "ONE. TWO, THREE - FOUR + FIVE";
    const std::string page = "\"" + row + std::string(1020 - row.size(), ' ') + "\"";
    // A single page fills all four places. This is a plain text search, so it also fixes the ", "
    // between the pages.
    EXPECT_NE(text.find("\"pages\": [" + page + ", " + page + ", " + page + ", " + page + "]"),
              std::string::npos)
        << text.substr(text.find("\"pages\""));
}

} // namespace
