// The engine running arbitrary bytes as a track's music data: the init call
// and some replay frames through the real 68000 and Paula, and the search for
// where the music repeats. Whatever the code does, the render must come back,
// write only its own frames and keep the output a pure function of the input.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/api68.h"
#include "engine/byte_order.h"
#include "engine/sc68_file.h"

namespace {

void put32(std::vector<uint8_t>* out, uint32_t v) {
    uint8_t bytes[4];
    byte_order_put_le32(bytes, v);
    out->insert(out->end(), bytes, bytes + 4);
}

void chunk(std::vector<uint8_t>* out, const char* id, const void* payload, uint32_t size) {
    out->push_back('S');
    out->push_back('C');
    out->push_back(static_cast<uint8_t>(id[0]));
    out->push_back(static_cast<uint8_t>(id[1]));
    put32(out, size);
    auto* p = static_cast<const uint8_t*>(payload);
    out->insert(out->end(), p, p + size);
}

void number(std::vector<uint8_t>* out, const char* id, uint32_t value) {
    uint8_t bytes[4];
    byte_order_put_le32(bytes, value);
    chunk(out, id, bytes, 4);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    // The first four bytes: D0, and in its top bits the replay rate and the
    // load address; the rest is the music data.
    uint32_t head = byte_order_get_be32(data);
    static const uint32_t rates[4] = {50, 60, 200, 1000};
    static const uint32_t addresses[4] = {0x8000, 0x400, 0x28EB8, 0x7F000};

    std::vector<uint8_t> image(sc68_file_id, sc68_file_id + sc68_id_size);
    image.insert(image.end(), {'S', 'C', '6', '8', 0, 0, 0, 0});
    chunk(&image, "MU", nullptr, 0);
    number(&image, "D0", head);
    number(&image, "AT", addresses[(data[0] >> 2) & 3]);
    number(&image, "FQ", rates[data[0] & 3]);
    number(&image, "FR", 3);
    number(&image, "TY", 4);
    chunk(&image, "DA", data + 4, static_cast<uint32_t>(size - 4));
    uint32_t base = static_cast<uint32_t>(image.size() - sc68_id_size);
    byte_order_put_le32(&image[sc68_id_size + 4], base);

    api68_init_t init{};
    init.alloc = malloc;
    init.release = free;
    // Small budgets keep runaway code cheap; the paths are the same.
    init.init_cycles = 100000;
    init.play_cycles = 20000;
    api68_t* engine = api68_init(&init);
    if (engine == nullptr) abort();
    if (api68_load_mem(engine, image.data(), image.size()) != 0) abort();
    api68_play(engine, 1);
    constexpr int frames = 882 * 2 + 5;
    // Guard frames on both sides catch a render that writes past its frames.
    std::vector<int16_t> out(2 * (frames + 8), 0x5A5A);
    int done = 0;
    for (int n : {1, 700, 181, frames - 882}) {
        int status = api68_process(engine, out.data() + 2 * (4 + done), n);
        if (status != -1 && (status & ~0x11) != 0) abort();
        done += n;
    }
    for (int i = 0; i < 8; ++i)
        if (out[i] != 0x5A5A || out[out.size() - 1 - i] != 0x5A5A) abort();
    // The search for where the music repeats, on every other input: it
    // plays the same code again from the start, and must come back with a
    // repeat no longer than the frames it was given, having kept to its
    // budget of work when it had one: within one start and one step (a
    // replay call, and at the slowest rate a second of output mixed to it).
    if ((data[1] & 1) != 0) {
        api68_loop_t search{};
        search.most_frames = 16;
        const bool budget = (data[1] & 2) != 0;
        search.work_budget = budget ? 50000 : UINT64_MAX;
        const int found = api68_find_loop(engine, 1, &search);
        if (found < -1 || found > api68_loop_out_of_work || search.frames > 16) abort();
        if (found == api68_loop_found &&
            (search.pass_frames < 1 || search.pass_frames > search.frames))
            abort();
        if (found == api68_loop_out_of_work && !budget) abort();
        if (budget && search.work > 50000 + uint64_t(init.init_cycles) + init.play_cycles + 2500000)
            abort();
    }
    while (api68_error(engine) != nullptr) {
    }
    api68_shutdown(engine);
    return 0;
}
