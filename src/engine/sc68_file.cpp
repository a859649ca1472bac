/*
 * Loads an SC68 music image into an sc68_disk: the headers are checked, the content is copied into
 * one block, its chunks are walked to fill the track table, and a last pass supplies what the
 * tracks leave out. Texts and music data are not copied again but point into that content block,
 * or at static text, so they are valid only until SC68file_free. Failures add messages to the
 * caller's error list and return null with the memory released. The allocator given for loading
 * must also be the one used for freeing.
 */
#include "engine/sc68_file.h"

#include <cstring>

#include "engine/byte_order.h"

const char sc68_file_id[sc68_id_size] = "SC68 Music-file / (c) (BeN)jamin Gerard / SasHipA-Dev  ";

namespace {

// Static storage, because a disk's or track's text may point here for as long as the disk lives.
const char unknown_text[] = "???";

// The loader's texts, word for word as the format's own loader gives them,
// misspellings included ("prematured", "as no data"): callers and stored logs
// compare them, so they are not to be corrected.
constexpr char text_missing_id[] = "Not SC68 file : Missing ID";
constexpr char text_missing_base[] = "Not SC68 file : Missing BASE Chunk";
constexpr char text_weird_base_size[] = "Not SC68 file : Weird BASE Chunk size";
constexpr char text_no_music[] = "No music defined";
// Only the first track can lack data for good, since later ones inherit it, so the number given is
// 0.
constexpr char text_no_data[] = "music #%d as no data";
constexpr char text_failed[] = "SC68file_load(%s) : Failed (%s)";
// ... and the reasons that the last one gives (besides a track chunk's id).
constexpr char reason_open[] = "open failure";
constexpr char reason_header[] = "read header";
constexpr char reason_memory[] = "memory allocation";
constexpr char reason_data[] = "read data";
// Covers a chunk without its "SC" mark, a payload longer than the content left, and one to seven
// stray bytes at the end.
constexpr char reason_premature_end[] = "prematured end of file";
constexpr char reason_validation[] = "validation test";

// A number chunk shorter than four bytes gives what it has, the rest zero.
uint32_t chunk_number(const uint8_t* payload, uint32_t size) {
    // The bytes 10 27 alone give 0x2710 = 10000; an empty chunk gives 0, and bytes past the fourth
    // are ignored.
    uint8_t bytes[4] = {0, 0, 0, 0};
    memcpy(bytes, payload, size < 4 ? size : 4);
    return byte_order_get_le32(bytes);
}

// The text ends at the first zero byte or, without one, at the end of the payload. It may
// therefore lack a terminator, and readers must go by length.
sc68_text chunk_text(const uint8_t* payload, uint32_t size) {
    sc68_text text;
    text.chars = reinterpret_cast<const char*>(payload);
    const void* zero = memchr(payload, 0, size);
    text.length =
        zero != nullptr ? static_cast<uint32_t>(static_cast<const uint8_t*>(zero) - payload) : size;
    return text;
}

// Keeps the pointer without copying, so the string has to outlive the disk.
sc68_text literal_text(const char* s) {
    sc68_text text;
    text.chars = s;
    text.length = static_cast<uint32_t>(strlen(s));
    return text;
}

bool is_id(const uint8_t* id, const char* name) {
    return id[0] == name[0] && id[1] == name[1];
}

// The chunks that describe the track opened by the last "MU".
bool is_track_chunk(const uint8_t* id) {
    static const char* const ids[] = {"MN", "AN", "CN", "RE", "D0", "AT",
                                      "TI", "FR", "FQ", "TY", "DA"};
    for (const char* name : ids)
        if (is_id(id, name)) return true;
    return false;
}

// Appends a zeroed track, doubling the table when it is full: 4, 8, 16 and so on. Growing moves
// the table, so pointers to earlier tracks become invalid. If the allocation fails the old table
// stays in place for SC68file_free to release.
sc68_track* add_track(sc68_disk* disk, const sc68_allocator* allocator) {
    if (disk->tracks == disk->track_capacity) {
        int capacity = disk->track_capacity == 0 ? 4 : disk->track_capacity * 2;
        auto* grown = static_cast<sc68_track*>(allocator->alloc(sizeof(sc68_track) * capacity));
        if (grown == nullptr) return nullptr;
        if (disk->tracks > 0) memcpy(grown, disk->track, sizeof(sc68_track) * disk->tracks);
        if (disk->track != nullptr) allocator->release(disk->track);
        disk->track = grown;
        disk->track_capacity = capacity;
    }
    sc68_track* track = &disk->track[disk->tracks++];
    memset(track, 0, sizeof *track);
    return track;
}

void act_on_chunk(sc68_disk* disk, sc68_track* track, const uint8_t* id, const uint8_t* payload,
                  uint32_t size) {
    // These two describe the whole disk, so they are accepted before the first track as well as
    // after it. A repeated chunk replaces the earlier value, and an unknown id is skipped.
    if (is_id(id, "DF")) {
        disk->default_track = chunk_number(payload, size);
    } else if (is_id(id, "FN")) {
        disk->title = chunk_text(payload, size);
        disk->has_title = true;
    } else if (track == nullptr) {
        return;
    } else if (is_id(id, "MN")) {
        track->title = chunk_text(payload, size);
        track->has_title = true;
    } else if (is_id(id, "AN")) {
        track->author = chunk_text(payload, size);
        track->has_author = true;
    } else if (is_id(id, "CN")) {
        track->composer = chunk_text(payload, size);
        track->has_composer = true;
    } else if (is_id(id, "RE")) {
        track->replay = chunk_text(payload, size);
        track->has_replay = true;
    } else if (is_id(id, "D0")) {
        track->d0 = chunk_number(payload, size);
    } else if (is_id(id, "AT")) {
        track->load_address = chunk_number(payload, size);
    } else if (is_id(id, "TI")) {
        track->seconds = chunk_number(payload, size);
        track->has_seconds = true;
    } else if (is_id(id, "FR")) {
        track->frames_given = chunk_number(payload, size);
    } else if (is_id(id, "FQ")) {
        track->rate = chunk_number(payload, size);
    } else if (is_id(id, "TY")) {
        track->hardware = chunk_number(payload, size);
    } else if (is_id(id, "DA")) {
        // An empty "DA" brings no music data.
        track->data = size != 0 ? payload : nullptr;
        // An empty "DA" after a full one also drops the earlier data, and check_disk then treats
        // the track as having none.
        track->data_size = size;
        track->has_data = size != 0;
    }
}

// Walks the content; returns null when it ends cleanly, else the failure reason.
const char* walk_chunks(sc68_disk* disk, const sc68_allocator* allocator, char* id_reason) {
    const uint8_t* p = disk->content;
    uint32_t remaining = disk->content_size;
    sc68_track* track = nullptr;
    // A chunk is "SC", a two-letter id, a little-endian 32-bit payload size and the payload, with
    // no padding before the next one.
    while (remaining >= 8) {
        if (p[0] != 'S' || p[1] != 'C') return reason_premature_end;
        const uint8_t* id = p + 2;
        uint32_t size = byte_order_get_le32(p + 4);
        p += 8;
        remaining -= 8;
        // The end mark stops the walk before its size is looked at, and whatever follows it is
        // ignored.
        if (is_id(id, "EF")) return nullptr;
        // A track chunk with no track open is an error whose reason is the id itself. It is
        // written to the caller's buffer because the message is put together after this function
        // has returned.
        if (track == nullptr && is_track_chunk(id)) {
            id_reason[0] = static_cast<char>(id[0]);
            id_reason[1] = static_cast<char>(id[1]);
            id_reason[2] = '\0';
            return id_reason;
        }
        // Has to come before the payload is used or skipped; otherwise reads would leave the
        // content and remaining would wrap below zero.
        if (size > remaining) return reason_premature_end;
        // "MU" only opens a track: its own payload is skipped, and the chunks that follow fill the
        // track in.
        if (is_id(id, "MU")) {
            track = add_track(disk, allocator);
            if (track == nullptr) return reason_memory;
        } else {
            act_on_chunk(disk, track, id, p, size);
        }
        p += size;
        remaining -= size;
    }
    // Ending exactly on a chunk boundary is accepted even without an "EF".
    return remaining == 0 ? nullptr : reason_premature_end;
}

bool check_disk(sc68_disk* disk, engine_errors* errors) {
    if (disk->tracks == 0) {
        engine_error_add(errors, text_no_music);
        return false;
    }
    // A default beyond the last track falls back to the first.
    if (disk->default_track >= static_cast<uint32_t>(disk->tracks)) disk->default_track = 0;
    if (!disk->has_title) disk->title = literal_text(unknown_text);
    for (int i = 0; i < disk->tracks; ++i) {
        sc68_track* t = &disk->track[i];
        // Tracks are completed in order, so the previous one already has its inherited values and
        // they carry on: if only track 0 has a title, tracks 1 and 2 both end up with it.
        const sc68_track* previous = i > 0 ? &disk->track[i - 1] : nullptr;
        if (!t->has_title) t->title = previous != nullptr ? previous->title : disk->title;
        if (!t->has_author)
            t->author = previous != nullptr ? previous->author : literal_text(unknown_text);
        // Must follow the author step, because the first track's composer falls back to its
        // author. Later tracks take the previous composer even when they name an author of their
        // own.
        if (!t->has_composer) t->composer = previous != nullptr ? previous->composer : t->author;
        if (t->data == nullptr) {
            if (previous == nullptr) {
                engine_error_add(errors, text_no_data, i);
                return false;
            }
            t->data = previous->data;
            t->data_size = previous->data_size;
        }
        // Unlike texts and data, these three are not inherited: a zero in any track takes the
        // fixed default. The rate has to be settled before the divisions below.
        if (t->load_address == 0) t->load_address = sc68_default_load_address;
        if (t->rate == 0) t->rate = sc68_default_rate;
        if (t->hardware == 0) t->hardware = sc68_default_hardware;
        // A given frame count wins over seconds. At rate 50, 3000 frames give 60000 ms, while 90
        // seconds give 90000 ms and 4500 frames. The products are 64-bit because 32 bits would
        // overflow above 4294967 frames.
        if (t->frames_given != 0) {
            t->frames = t->frames_given;
            t->ms = static_cast<uint32_t>(uint64_t{t->frames_given} * 1000u / t->rate);
        } else {
            t->ms = t->seconds * 1000u; // cut to 32 bits, as the format's tools do
            t->frames = static_cast<uint32_t>(uint64_t{t->ms} * t->rate / 1000u);
        }
    }
    return true;
}

} // namespace

// Keeps a pointer to the image, which must stay in place while the stream is read. A null image is
// accepted here and makes sc68_stream_open fail. The name is made from the address range for use
// in messages.
void sc68_stream_mem(sc68_stream* stream, const void* image, size_t length) {
    stream->first = static_cast<const uint8_t*>(image);
    stream->end = stream->first != nullptr ? stream->first + length : nullptr;
    stream->position = stream->first;
    stream->open = false;
    engine_format(stream->name, sizeof stream->name, "mem://%p:%p",
                  static_cast<const void*>(stream->first), static_cast<const void*>(stream->end));
}

bool sc68_stream_open(sc68_stream* stream) {
    if (stream->first == nullptr) return false;
    // Opening always rewinds, so the same stream can be loaded again.
    stream->position = stream->first;
    stream->open = true;
    return true;
}

size_t sc68_stream_available(const sc68_stream* stream) {
    return stream->open ? static_cast<size_t>(stream->end - stream->position) : 0;
}

// Copies what is left when less than size remains and returns the count, so callers detect a short
// image by comparing it. A stream that is not open gives 0.
size_t sc68_stream_read(sc68_stream* stream, void* out, size_t size) {
    size_t n = sc68_stream_available(stream);
    if (n > size) n = size;
    if (n > 0) memcpy(out, stream->position, n);
    stream->position += n;
    return n;
}

// Accepts null. The track table and content go before the disk, which holds the only pointers to
// them.
void SC68file_free(sc68_disk* disk, const sc68_allocator* allocator) {
    if (disk == nullptr) return;
    if (disk->track != nullptr) allocator->release(disk->track);
    if (disk->content != nullptr) allocator->release(disk->content);
    allocator->release(disk);
}

sc68_disk* SC68file_load(sc68_stream* stream, const sc68_allocator* allocator,
                         engine_errors* errors) {
    const char* reason = nullptr;
    // Lives here because reason may point into it until the final message is added.
    char id_reason[3];
    sc68_disk* disk = nullptr;
    uint8_t header[sc68_id_size];
    uint8_t word[4];

    // The tests run in file order, each reading the bytes after the last: the id text, the "SC68"
    // mark, then the size. The first that fails decides the reason.
    if (!sc68_stream_open(stream)) {
        reason = reason_open;
    } else if (sc68_stream_read(stream, header, sc68_id_size) != sc68_id_size ||
               memcmp(header, sc68_file_id, sc68_id_size) != 0) {
        engine_error_add(errors, text_missing_id);
        reason = reason_header;
    } else if (sc68_stream_read(stream, word, 4) != 4 || memcmp(word, "SC68", 4) != 0) {
        engine_error_add(errors, text_missing_base);
        reason = reason_header;
    } else if (sc68_stream_read(stream, word, 4) != 4 ||
               static_cast<int32_t>(byte_order_get_le32(word)) <= 8) {
        engine_error_add(errors, text_weird_base_size);
        reason = reason_header;
    } else {
        // The size counts eight bytes besides the content, so 108 means 100 bytes of chunks. The
        // signed test above refused sizes up to 8 and those with the top bit set.
        uint32_t content_size = byte_order_get_le32(word) - 8;
        // A memory stream knows its length: a short image is refused before
        // anything is allocated for a content that is not there.
        if (sc68_stream_available(stream) < content_size) {
            reason = reason_data;
        } else {
            disk = static_cast<sc68_disk*>(allocator->alloc(sizeof(sc68_disk)));
            uint8_t* content =
                disk != nullptr ? static_cast<uint8_t*>(allocator->alloc(content_size)) : nullptr;
            // Null here stands for either allocation failing, since the content is not requested
            // without a disk.
            if (content == nullptr) {
                reason = reason_memory;
            } else {
                // The disk must be zeroed before the walk, because add_track and SC68file_free
                // test its table pointer.
                memset(disk, 0, sizeof *disk);
                disk->content = content;
                disk->content_size = content_size;
                if (sc68_stream_read(stream, content, content_size) != content_size) {
                    reason = reason_data;
                } else {
                    reason = walk_chunks(disk, allocator, id_reason);
                    if (reason == nullptr && !check_disk(disk, errors)) reason = reason_validation;
                }
            }
            if (reason != nullptr && disk != nullptr) {
                // Without content the disk was never zeroed, so its fields cannot be read and only
                // the block itself is released.
                if (content == nullptr) {
                    allocator->release(disk);
                } else {
                    SC68file_free(disk, allocator);
                }
                disk = nullptr;
            }
        }
    }
    // Each failure ends with this message, after any more specific one already added.
    if (reason != nullptr) {
        engine_error_add(errors, text_failed, stream->name, reason);
        return nullptr;
    }
    return disk;
}

// The local stream is enough because the content is copied: once this returns, the caller may free
// the image.
sc68_disk* SC68file_load_mem(const void* image, size_t length, const sc68_allocator* allocator,
                             engine_errors* errors) {
    sc68_stream stream;
    sc68_stream_mem(&stream, image, length);
    return SC68file_load(&stream, allocator, errors);
}

// Always terminates the result unless capacity is 0, when nothing is written. Longer text is cut:
// "Title" with a capacity of 4 becomes "Tit".
void sc68_text_copy(sc68_text text, char* out, size_t capacity) {
    if (capacity == 0) return;
    size_t n = text.length < capacity - 1 ? text.length : capacity - 1;
    if (n > 0) memcpy(out, text.chars, n);
    out[n] = '\0';
}
