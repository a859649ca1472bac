#include "engine/api68.h"

#include <cstring>

#include "engine/api68_internal.h"
#include "engine/engine_msg.h"
#include "engine/machine.h"
#include "engine/sc68_file.h"

struct api68_t {
    sc68_allocator allocator;
    uint32_t rate;
    engine_errors errors;
    char error_text[engine_error_length]; // what api68_error last took off the list
    sc68_disk* disk;

    int pending; // track (from 0) to start at the next render, or -1
    int current; // track being played, or -1
    bool playing;
    uint32_t frames_played; // replay frames of the current track
    uint32_t length;        // the track's length in replay frames
    uint32_t replay_rate;   // calls per second, at most one per output frame
    uint64_t track_start;   // output frame at which the track started
    uint64_t replays;       // replay calls made since then
    uint64_t next_replay;   // output frame of the next call
    int64_t init_budget;    // cycles for a track's init call
    int64_t play_limit;     // cycles per replay call, if the record set it
    int64_t play_budget;    // cycles per replay call
    bool fault_reported;    // one text per track about calls that went wrong
    // What track starts may still cost, in 68000 cycles times the output
    // rate: each start spends its init call's cycles and a fixed share for
    // the reset and the copy of its data; each output frame earns one frame's
    // worth of 68000 time, up to one full start. A start waits while it is
    // spent, so the work of a render stays within a constant times its
    // length, whatever the image holds (tens of thousands of tracks that
    // each end at once would otherwise all start within one call).
    int64_t start_credit;
    int64_t start_credit_most;

    machine m;
};

namespace {

// Set once the instance's memory is obtained and cleared by api68_shutdown, so an api68_init that
// fails leaves the way open for another try.
bool instance_exists = false;

constexpr uint32_t default_rate = 44100;
constexpr uint32_t lowest_rate = 8000;
constexpr uint32_t highest_rate = 96000;
// What a track start costs beyond its init call's cycles (clearing the RAM,
// copying the data), counted as a millisecond of 68000 time.
constexpr int64_t start_cost_cycles = machine_cpu_hz / 1000;

const char* call_name(bool init) {
    return init ? "init" : "play";
}

// Adds a text for the first call of a track that goes wrong and stays silent until start_track
// clears fault_reported; a broken play routine would otherwise push older texts out of the list at
// every replay. The number in the text is the index from 0, so the track selected with
// api68_play(engine, 3) appears as music #2.
void report_call(api68_t* e, machine_outcome outcome, bool init, int64_t budget) {
    if (outcome == machine_returned || outcome == machine_stopped || e->fault_reported) return;
    e->fault_reported = true;
    const uint32_t pc = e->m.cpu.instruction_pc;
    switch (outcome) {
    case machine_crashed: {
        char name[32];
        machine_exception_name(e->m.crash_vector, name, sizeof name);
        engine_error_add(&e->errors, "music #%d : %s ended by %s at $%06x", e->current,
                         call_name(init), name, e->m.crash_pc);
        break;
    }
    case machine_ran_away:
        engine_error_add(&e->errors, "music #%d : %s cut off after %u cycles at $%06x", e->current,
                         call_name(init), static_cast<unsigned>(budget), pc);
        break;
    default:
        engine_error_add(&e->errors, "music #%d : %s halted the 68000 at $%06x", e->current,
                         call_name(init), pc);
        break;
    }
}

// Leaves `current` alone, so api68_music_info with track 0 still describes the track that was
// stopped.
void stop_playing(api68_t* e) {
    e->playing = false;
    paula_stop(&e->m.paula);
}

void spend_on_start(api68_t* e, int64_t cycles) {
    e->start_credit -= cycles * e->rate;
}

void earn_start_credit(api68_t* e, int frames) {
    e->start_credit += int64_t{frames} * machine_cpu_hz;
    if (e->start_credit > e->start_credit_most) e->start_credit = e->start_credit_most;
}

// The output frames to render before the credit allows a start again.
int64_t frames_until_start(const api68_t* e) {
    return e->start_credit > 0 ? 0 : -e->start_credit / machine_cpu_hz + 1;
}

bool start_track(api68_t* e, int index) {
    const sc68_track* t = &e->disk->track[index];
    spend_on_start(e, start_cost_cycles);
    if (t->has_replay) {
        char name[64];
        sc68_text_copy(t->replay, name, sizeof name);
        engine_error_add(&e->errors, "music #%d : external replay \"%s\" is not supported", index,
                         name);
        stop_playing(e);
        return false;
    }
    if (t->load_address > machine_ram_size || t->data_size > machine_ram_size - t->load_address) {
        engine_error_add(&e->errors, "music #%d : %u bytes at $%x do not fit in memory", index,
                         t->data_size, t->load_address);
        stop_playing(e);
        return false;
    }
    machine_reset(&e->m, (t->hardware & sc68_hw_paula) != 0);
    machine_load(&e->m, t->load_address, t->data, t->data_size);
    m68k_state* cpu = &e->m.cpu;
    cpu->d[0] = t->d0;
    cpu->d[1] = (t->hardware & sc68_hw_microwire) == 0 ? 1 : 0;
    cpu->d[2] = t->data_size;
    cpu->a[0] = t->load_address;

    e->current = index;
    e->playing = true;
    e->fault_reported = false;
    e->frames_played = 0;
    e->length = t->frames;
    e->replay_rate = t->rate < e->rate ? t->rate : e->rate;
    e->play_budget = e->play_limit != 0 ? e->play_limit : machine_cpu_hz / e->replay_rate;
    if (e->play_budget < 1) e->play_budget = 1;
    e->track_start = e->m.paula.frame;
    e->replays = 0;
    e->next_replay = e->track_start;

    const int64_t before = cpu->cycles;
    report_call(e, machine_call(&e->m, t->load_address, e->init_budget), true, e->init_budget);
    spend_on_start(e, cpu->cycles - before);
    return true;
}

// A call that fails still counts as a replay, so a faulty track keeps its timing and ends at its
// stated length.
void replay_frame(api68_t* e) {
    const sc68_track* t = &e->disk->track[e->current];
    machine_outcome outcome = machine_call(&e->m, t->load_address + 8, e->play_budget);
    report_call(e, outcome, false, e->play_budget);
    ++e->frames_played;
    // The next call is worked out from the track's start, not from the last call, so rounding does
    // not add up. At 8000 frames and 60 calls per second the calls after the first fall on frames
    // 134, 267 and 400.
    ++e->replays;
    // Calls fall on the output frame at or after their exact time.
    e->next_replay = e->track_start + (e->replays * e->rate + e->replay_rate - 1) / e->replay_rate;
}

} // namespace

api68_t* api68_init(api68_init_t* init) {
    if (init == nullptr || init->alloc == nullptr || init->release == nullptr || instance_exists)
        return nullptr;
    if (!m68k_init_tables()) return nullptr;
    auto* e = static_cast<api68_t*>(init->alloc(sizeof(api68_t)));
    if (e == nullptr) return nullptr;
    memset(static_cast<void*>(e), 0, sizeof *e);
    instance_exists = true;

    uint32_t rate = init->sampling_rate == 0 ? default_rate : init->sampling_rate;
    if (rate < lowest_rate) rate = lowest_rate;
    if (rate > highest_rate) rate = highest_rate;
    init->sampling_rate = rate;

    e->allocator = sc68_allocator{init->alloc, init->release};
    e->rate = rate;
    e->errors.message = init->message;
    e->errors.message_argument = init->message_argument;
    e->init_budget = init->init_cycles != 0 ? init->init_cycles : machine_cpu_hz;
    e->play_limit = init->play_cycles;
    e->pending = -1;
    e->current = -1;
    e->start_credit_most = (e->init_budget + start_cost_cycles) * rate;
    e->start_credit = e->start_credit_most;
    machine_init(&e->m, rate);
    return e;
}

void api68_shutdown(api68_t* engine) {
    if (engine == nullptr) return;
    // Copied out first because the original lies in the block that is about to be released.
    sc68_allocator allocator = engine->allocator;
    SC68file_free(engine->disk, &allocator);
    allocator.release(engine);
    instance_exists = false;
}

int api68_load_mem(api68_t* engine, const void* image, size_t length) {
    if (engine == nullptr) return -1;
    // An instance takes one image in its lifetime; a second load fails and leaves the first one
    // playing.
    if (engine->disk != nullptr) {
        // Word for word as the loader's own texts (sc68_file.cpp).
        engine_error_add(&engine->errors, "disk is already loaded");
        return -1;
    }
    engine->disk = SC68file_load_mem(image, length, &engine->allocator, &engine->errors);
    if (engine->disk == nullptr) return -1;
    engine->pending = static_cast<int>(engine->disk->default_track);
    engine->current = engine->pending;
    engine->playing = false;
    return 0;
}

int api68_play(api68_t* engine, int track) {
    if (engine == nullptr) return -1;
    if (engine->disk == nullptr) {
        engine_error_add(&engine->errors, "api68_play() : no disk loaded");
        return -1;
    }
    // A number out of range leaves an earlier selection and the playing track untouched.
    if (track < 1 || track > engine->disk->tracks) {
        engine_error_add(&engine->errors, "api68_play() : track #%d out of range (1 to %d)", track,
                         engine->disk->tracks);
        return -1;
    }
    engine->pending = track - 1;
    return 0;
}

int api68_first_track(api68_t* engine) {
    if (engine == nullptr || engine->disk == nullptr) return -1;
    engine->pending = 0;
    engine->frames_played = 0;
    return 0;
}

int api68_stop(api68_t* engine) {
    if (engine == nullptr) return -1;
    // A selection not yet started has to go too, or the next render would start it.
    engine->pending = -1;
    stop_playing(engine);
    return 0;
}

namespace {

// The render of both calls. With `to_end` it stops after the frame in which a
// track ended or a start failed, the frame whose one-frame call would have
// said so, and gives the statuses of its frames taken together; without, it
// renders all `frames` and gives the state after the last. Either way the
// samples are those of one-frame calls: mixing runs in spans between the
// replay calls and the starts, wherever the calls' edges fall.
int render(api68_t* e, int16_t* pcm, int frames, bool to_end, int* written) {
    bool failed = false;
    bool ended = false;   // a track ended before the frame at `done` was mixed
    bool sounded = false; // a frame was mixed while a track played or waited
    int status = 0;
    int done = 0;
    int last = frames; // where this render stops
    for (;;) {
        if (e->pending >= 0 && e->start_credit > 0) {
            int track = e->pending;
            e->pending = -1;
            if (!start_track(e, track)) {
                failed = true;
                // A start right after a frame's mix belongs to that frame's
                // call; one after a track's end, or before anything was
                // mixed, to the frame about to be mixed.
                if (to_end && !ended) last = done > 0 ? done : (frames > 0 ? 1 : 0);
            }
        }
        if (done >= last) break;
        if (e->playing && e->m.paula.frame >= e->next_replay) {
            if (e->frames_played >= e->length) {
                status |= api68_status_end;
                // The next track starts at once when the credit allows.
                stop_playing(e);
                if (e->current + 1 < e->disk->tracks) e->pending = e->current + 1;
                if (to_end && !ended) {
                    ended = true;
                    last = done + 1;
                }
            } else {
                replay_frame(e);
            }
            continue;
        }
        int n = last - done;
        if (e->playing && e->next_replay - e->m.paula.frame < static_cast<uint64_t>(n))
            n = static_cast<int>(e->next_replay - e->m.paula.frame);
        if (e->pending >= 0 && frames_until_start(e) < n) n = int(frames_until_start(e));
        sounded |= e->playing || e->pending >= 0;
        paula_mix(&e->m.paula, pcm + 2 * done, n);
        earn_start_credit(e, n);
        done += n;
    }
    if (written != nullptr) *written = done;
    if (failed) return -1;
    // A track waiting for its start is the tune going on.
    if (e->playing || e->pending >= 0 || (to_end && sounded)) status |= api68_status_playing;
    return status;
}

} // namespace

int api68_process(api68_t* engine, void* out, int frames) {
    if (engine == nullptr || frames < 0 || (out == nullptr && frames > 0)) return -1;
    auto* pcm = static_cast<int16_t*>(out);
    if (engine->disk == nullptr) {
        if (frames > 0) memset(pcm, 0, static_cast<size_t>(frames) * 2 * sizeof(int16_t));
        return -1;
    }
    return render(engine, pcm, frames, false, nullptr);
}

int api68_process_to_end(api68_t* engine, void* out, int frames, int* written) {
    if (written != nullptr) *written = 0;
    if (engine == nullptr || written == nullptr || frames < 0 || (out == nullptr && frames > 0))
        return -1;
    auto* pcm = static_cast<int16_t*>(out);
    if (engine->disk == nullptr) {
        // Each frame's call would fail alike; the block says it once.
        if (frames > 0) memset(pcm, 0, static_cast<size_t>(frames) * 2 * sizeof(int16_t));
        *written = frames;
        return -1;
    }
    return render(engine, pcm, frames, true, written);
}

const char* api68_error(api68_t* engine) {
    if (engine == nullptr) return nullptr;
    // The text is copied into the instance because its slot in the list may be reused by the next
    // error.
    if (!engine_error_take(&engine->errors, engine->error_text, sizeof engine->error_text))
        return nullptr;
    return engine->error_text;
}

namespace {

// What the search's own steps cost, in 68000 cycles of this engine's time
// (measured with bench/engine/loop_search_bench, where a cycle of the core
// takes about 1.3 ns and a unit of the whole search's work about 1 ns): a
// replay call's fixed part (the call, the look at the page marks),
// an output frame mixed up to it, a sample a channel played (a step mixed), a
// page rehashed, and a copy or a whole comparison of the RAM.
constexpr uint64_t loop_call_cost = 300;
constexpr uint64_t loop_frame_cost = 7;
constexpr uint64_t loop_sample_cost = 12;
constexpr uint64_t loop_page_cost = 30;
constexpr uint64_t loop_state_cost = 40000;

// A page's hash, its number mixed in so that equal pages in different places
// count differently: two lanes of multiply and rotate, which the processor
// overlaps (some 30 ns a page).
uint64_t loop_page_hash(const uint8_t* page, uint32_t number) {
    uint64_t a = (number + 1) * 0x9E3779B97F4A7C15ull, b = a ^ 0xC4CEB9FE1A85EC53ull;
    for (uint32_t i = 0; i < machine_page_size; i += 16) {
        uint64_t w, v;
        memcpy(&w, page + i, 8);
        memcpy(&v, page + i + 8, 8);
        a = (a ^ w) * 0xFF51AFD7ED558CCDull;
        a = a << 31 | a >> 33;
        b = (b ^ v) * 0xC4CEB9FE1A85EC53ull;
        b = b << 27 | b >> 37;
    }
    const uint64_t h = a ^ b * 0x9E3779B97F4A7C15ull;
    return h ^ h >> 32;
}

// The state that decides what the music does next: the RAM and the registers
// a replay call leaves (the stack pointer, the status register and the
// program counter are set afresh by each call). The RAM's hash is the sum of
// its pages' hashes, kept up to date page by page as they are written.
struct loop_state {
    uint64_t hash;
    uint32_t d[8], a[7];
};

struct loop_search {
    uint64_t* page_hash; // machine_pages of them
    uint64_t hash_mask;  // the bits of the hash compared (all but in tests)
    loop_state now;
    loop_state kept;
    uint8_t* kept_ram; // the RAM as it was when `kept` was taken
    api68_loop_t* figures;
};

void loop_registers(loop_state* s, const machine* m) {
    memcpy(s->d, m->cpu.d, sizeof s->d);
    memcpy(s->a, m->cpu.a, sizeof s->a);
}

// Rehashes the pages written since the last look and clears their marks:
// eight marks at a time, and in a word of them only the bytes set (a call
// writes two or three pages as a rule).
void loop_rehash(loop_search* s, machine* m) {
    uint64_t pages = 0;
    for (uint32_t first = 0; first < machine_pages; first += 8) {
        uint64_t marks;
        memcpy(&marks, m->ram_written + first, 8);
        if (marks == 0) continue;
        memset(m->ram_written + first, 0, 8);
        for (; marks != 0; marks &= marks - 1) {
            // Each mark is 1, so its lowest bit tells which byte it is.
            const uint32_t p = first + uint32_t(__builtin_ctzll(marks)) / 8;
            const uint64_t h = loop_page_hash(m->ram + p * machine_page_size, p);
            s->now.hash += h - s->page_hash[p];
            s->page_hash[p] = h;
            ++pages;
        }
    }
    s->figures->work += pages * loop_page_cost;
}

void loop_keep(loop_search* s, const machine* m) {
    s->kept = s->now;
    memcpy(s->kept_ram, m->ram, machine_ram_size);
    s->figures->work += loop_state_cost;
}

// The hashes agree, the registers too: the whole RAM decides.
bool loop_repeats(loop_search* s, const machine* m) {
    if (((s->now.hash ^ s->kept.hash) & s->hash_mask) != 0 ||
        memcmp(s->now.d, s->kept.d, sizeof s->now.d) != 0 ||
        memcmp(s->now.a, s->kept.a, sizeof s->now.a) != 0)
        return false;
    ++s->figures->compared;
    s->figures->work += loop_state_cost;
    return memcmp(s->kept_ram, m->ram, machine_ram_size) == 0;
}

// Renders (into nothing) up to the next replay call and makes it.
void loop_step(api68_t* e, api68_loop_t* figures) {
    int16_t scratch[2 * paula_chunk_frames];
    paula_state* paula = &e->m.paula;
    const uint64_t samples = paula->samples_played;
    figures->work += (e->next_replay - paula->frame) * loop_frame_cost + loop_call_cost;
    while (paula->frame < e->next_replay) {
        const uint64_t left = e->next_replay - paula->frame;
        paula_mix(paula, scratch, left < paula_chunk_frames ? int(left) : paula_chunk_frames);
    }
    const int64_t cycles = e->m.cpu.cycles;
    replay_frame(e);
    figures->work +=
        uint64_t(e->m.cpu.cycles - cycles) + (paula->samples_played - samples) * loop_sample_cost;
    ++figures->frames;
}

} // namespace

int api68_find_loop_hashed(api68_t* engine, int track, api68_loop_t* figures, uint64_t hash_mask) {
    if (figures != nullptr) {
        figures->work = 0;
        figures->frames = 0;
        figures->pass_frames = 0;
        figures->compared = 0;
    }
    if (engine == nullptr || engine->disk == nullptr || figures == nullptr || track < 1 ||
        track > engine->disk->tracks)
        return -1;
    api68_t* e = engine;
    if (figures->work_budget == 0) return api68_loop_out_of_work;
    constexpr size_t hashes_size = machine_pages * sizeof(uint64_t);
    auto* block = static_cast<uint8_t*>(e->allocator.alloc(machine_ram_size + hashes_size));
    if (block == nullptr) return -1;
    loop_search s{};
    s.kept_ram = block;
    s.page_hash = reinterpret_cast<uint64_t*>(block + machine_ram_size);
    memset(s.page_hash, 0, hashes_size);
    s.hash_mask = hash_mask;
    s.figures = figures;
    e->pending = -1;
    int result = -1;
    const bool started = start_track(e, track - 1);
    // A start resets the 68000, its count of cycles too: what the count shows
    // then is the init call's.
    figures->work += uint64_t(start_cost_cycles) + (started ? uint64_t(e->m.cpu.cycles) : 0);
    if (started) {
        // Brent's cycle finding: the state is compared with one kept at 1, 2,
        // 4, ... frames, which finds a repeat of length L starting at frame S
        // within about 2 * max(S, L) + L frames, one comparison a frame.
        result = api68_loop_not_found;
        loop_rehash(&s, &e->m); // the reset marked every page
        loop_registers(&s.now, &e->m);
        loop_keep(&s, &e->m);
        uint32_t power = 1, length = 1;
        while (figures->frames < figures->most_frames) {
            if (figures->work >= figures->work_budget) {
                result = api68_loop_out_of_work;
                break;
            }
            loop_step(e, figures);
            loop_rehash(&s, &e->m);
            loop_registers(&s.now, &e->m);
            if (loop_repeats(&s, &e->m)) {
                figures->pass_frames = length;
                result = api68_loop_found;
                break;
            }
            if (length == power) {
                loop_keep(&s, &e->m);
                power *= 2;
                length = 0;
            }
            ++length;
        }
        // What the search spent is no start's to pay for.
        e->start_credit = e->start_credit_most;
    }
    e->pending = -1;
    stop_playing(e);
    e->allocator.release(block);
    return result;
}

int api68_find_loop(api68_t* engine, int track, api68_loop_t* search) {
    return api68_find_loop_hashed(engine, track, search, ~uint64_t{0});
}

int api68_music_info(api68_t* engine, api68_music_info_t* info, int track) {
    if (engine == nullptr || info == nullptr || engine->disk == nullptr) return -1;
    const sc68_disk* disk = engine->disk;
    int index = track - 1;
    if (track == 0) {
        index = engine->current >= 0 ? engine->current : static_cast<int>(disk->default_track);
    }
    if (index < 0 || index >= disk->tracks) return -1;
    const sc68_track* t = &disk->track[index];
    memset(info, 0, sizeof *info);
    info->track = index + 1;
    info->tracks = disk->tracks;
    info->default_track = static_cast<int>(disk->default_track) + 1;
    const auto whole = [](sc68_text text) { return api68_text{text.chars, text.length}; };
    info->image_title = whole(disk->title);
    info->title = whole(t->title);
    info->author = whole(t->author);
    info->composer = whole(t->composer);
    info->has_replay = t->has_replay;
    info->replay = t->has_replay ? whole(t->replay) : api68_text{"", 0};
    info->d0 = t->d0;
    info->load_address = t->load_address;
    info->rate = t->rate;
    info->hardware = t->hardware;
    info->frames = t->frames;
    info->ms = t->ms;
    info->data_size = t->data_size;
    return 0;
}

// The pointer leads into the instance's own block and ends with api68_shutdown.
machine* api68_machine(api68_t* engine) {
    return engine != nullptr ? &engine->m : nullptr;
}
