// The end-to-end sound test's helper.
//   sound_check tune OUT.sc68
//   sound_check dialog-tune OUT.sc68
//       writes the main tune (or the launcher's) the program carries; status
//       77 (a skip) when the build has none yet.
//   sound_check compare PLAYED.raw REFERENCE.wav SECONDS
//       PLAYED is what the sound device was sent (16-bit stereo, as SDL's disk
//       driver writes it), REFERENCE what sc68-render made of the tune. From
//       the first sound of each on, every frame the device played must be the
//       reference's, up to the last sound played, and that must be at least
//       SECONDS long. Status 0 when it is, 1 with the first difference.
//   sound_check find PLAYED.raw REFERENCE.wav SECONDS
//       the same, where PLAYED is a recording of everything a sound server
//       played (another tune may come first, silence between and after): the
//       reference's first tenth of a second of sound is looked for in it, and
//       from there on it is compared as above.
//   sound_check resumed PLAYED.raw REFERENCE.wav MUTED SECONDS
//       PLAYED is a run muted at first and unmuted later: at least MUTED
//       seconds of silence, then a tenth of a second of sound that must be in
//       the reference at least MUTED seconds into the tune (it went on while
//       unheard), and from there on it is compared as above.
//   sound_check paused PLAYED.raw REFERENCE.wav HELD SECONDS
//       PLAYED is a run paused once: the tune from its start, at least HELD
//       seconds of silence, then the tune again from the very sample where it
//       stopped (none lost, none played twice), SECONDS heard in all.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "music/tunes.h"
#include "test_program.h"

namespace {

bool read_file(const char* path, std::vector<unsigned char>* bytes) {
    bool opened = false;
    const std::string all = test_read_file(path, &opened);
    if (!opened) {
        std::fprintf(stderr, "sound_check: cannot open %s\n", path);
        return false;
    }
    bytes->assign(all.begin(), all.end());
    return true;
}

std::vector<int16_t> samples_of(const unsigned char* p, size_t bytes) {
    std::vector<int16_t> out(bytes / 4 * 2);
    for (size_t i = 0; i < out.size(); ++i) out[i] = int16_t(p[2 * i] | p[2 * i + 1] << 8);
    return out;
}

uint32_t le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The samples of a WAV file's data chunk.
bool wav_samples(const std::vector<unsigned char>& file, std::vector<int16_t>* out) {
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0) return false;
    for (size_t at = 12; at + 8 <= file.size();) {
        const uint32_t size = le32(&file[at + 4]);
        if (std::memcmp(&file[at], "data", 4) == 0) {
            const size_t n = size < file.size() - at - 8 ? size : file.size() - at - 8;
            *out = samples_of(&file[at + 8], n);
            return true;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

size_t first_sound(const std::vector<int16_t>& s) {
    size_t frame = 0;
    while (2 * frame < s.size() && s[2 * frame] == 0 && s[2 * frame + 1] == 0) ++frame;
    return frame;
}

size_t end_of_sound(const std::vector<int16_t>& s) {
    size_t frame = s.size() / 2;
    while (frame > 0 && s[2 * frame - 2] == 0 && s[2 * frame - 1] == 0) --frame;
    return frame;
}

// Where NEEDLE's tenth of a second from frame FROM on first stands in
// HAYSTACK, or HAYSTACK's size in frames if it stands nowhere.
size_t find_tenth(const std::vector<int16_t>& haystack, const std::vector<int16_t>& needle,
                  size_t from) {
    const size_t probe = 4410, frames = haystack.size() / 2;
    if (from + probe > needle.size() / 2) return frames;
    for (size_t at = 0; at + probe <= frames; ++at)
        if (std::memcmp(&haystack[2 * at], &needle[2 * from], probe * 4) == 0) return at;
    return frames;
}

// What the device played and the reference WAV's samples.
bool read_both(const char* played_path, const char* reference_path, std::vector<int16_t>* played,
               std::vector<int16_t>* reference) {
    std::vector<unsigned char> played_file, reference_file;
    if (!read_file(played_path, &played_file) || !read_file(reference_path, &reference_file))
        return false;
    *played = samples_of(played_file.data(), played_file.size());
    if (!wav_samples(reference_file, reference)) {
        std::fprintf(stderr, "sound_check: %s is no WAV file\n", reference_path);
        return false;
    }
    return true;
}

int compare(const char* played_path, const char* reference_path, double seconds, bool search) {
    std::vector<int16_t> played, reference;
    if (!read_both(played_path, reference_path, &played, &reference)) return 1;
    const size_t r0 = first_sound(reference);
    const size_t p0 = search ? find_tenth(played, reference, r0) : first_sound(played);
    const size_t p1 = end_of_sound(played);
    if (search && p0 >= played.size() / 2) {
        std::fprintf(stderr,
                     "sound_check: the tune's first tenth of a second is not in the %.2f s "
                     "recorded\n",
                     double(played.size() / 2) / 44100.0);
        return 1;
    }
    if (p0 >= p1) {
        std::fprintf(stderr, "sound_check: nothing was played (%zu frames of silence)\n",
                     played.size() / 2);
        return 1;
    }
    const size_t frames = p1 - p0;
    std::printf("played: %zu frames of %s, then %zu frames (%.2f s) of the tune\n", p0,
                search ? "other sound or silence" : "silence", frames, double(frames) / 44100.0);
    if (r0 + frames > reference.size() / 2) {
        std::fprintf(stderr, "sound_check: the reference is shorter than what was played\n");
        return 1;
    }
    for (size_t i = 0; i < frames; ++i) {
        for (int side = 0; side < 2; ++side) {
            const int16_t got = played[2 * (p0 + i) + size_t(side)];
            const int16_t want = reference[2 * (r0 + i) + size_t(side)];
            if (got != want) {
                std::fprintf(stderr,
                             "sound_check: frame %zu of the tune (%.4f s, %zu into its quarter "
                             "second) differs on the %s: played %d, the tune has %d\n",
                             i, double(i) / 44100.0, i % 11025, side ? "right" : "left", got, want);
                return 1;
            }
        }
    }
    if (double(frames) < seconds * 44100.0) {
        std::fprintf(stderr, "sound_check: only %.2f s were played, not %.2f\n",
                     double(frames) / 44100.0, seconds);
        return 1;
    }
    std::printf("the same, sample for sample, across %zu buffer boundaries\n", frames / 11025);
    return 0;
}

int resumed(const char* played_path, const char* reference_path, double muted, double seconds) {
    std::vector<int16_t> played, reference;
    if (!read_both(played_path, reference_path, &played, &reference)) return 1;
    const size_t p0 = first_sound(played), p1 = end_of_sound(played);
    std::printf("played: %zu frames (%.2f s) of silence, then %zu frames of sound\n", p0,
                double(p0) / 44100.0, p1 > p0 ? p1 - p0 : 0);
    if (double(p0) < muted * 44100.0) {
        std::fprintf(stderr, "sound_check: only %.2f s of silence, not %.2f\n",
                     double(p0) / 44100.0, muted);
        return 1;
    }
    const size_t r = find_tenth(reference, played, p0);
    if (r >= reference.size() / 2) {
        std::fprintf(stderr, "sound_check: the first sound after the silence is not the tune's\n");
        return 1;
    }
    std::printf("heard from %.2f s into the tune\n", double(r) / 44100.0);
    if (double(r) < muted * 44100.0) {
        std::fprintf(stderr, "sound_check: the tune waited while muted (heard from %.2f s)\n",
                     double(r) / 44100.0);
        return 1;
    }
    const size_t frames = p1 - p0;
    if (r + frames > reference.size() / 2) {
        std::fprintf(stderr, "sound_check: the reference is shorter than what was played\n");
        return 1;
    }
    if (std::memcmp(&played[2 * p0], &reference[2 * r], frames * 4) != 0) {
        std::fprintf(stderr, "sound_check: what was heard is not the tune sample for sample\n");
        return 1;
    }
    if (double(frames) < seconds * 44100.0) {
        std::fprintf(stderr, "sound_check: only %.2f s were heard, not %.2f\n",
                     double(frames) / 44100.0, seconds);
        return 1;
    }
    std::printf("then the tune, sample for sample, for %.2f s\n", double(frames) / 44100.0);
    return 0;
}

bool is_silent(const std::vector<int16_t>& s, size_t frame) {
    return s[2 * frame] == 0 && s[2 * frame + 1] == 0;
}

int paused(const char* played_path, const char* reference_path, double held, double seconds) {
    std::vector<int16_t> played, reference;
    if (!read_both(played_path, reference_path, &played, &reference)) return 1;
    const size_t r0 = first_sound(reference), p0 = first_sound(played), p1 = end_of_sound(played);
    // The first run of silence of at least HELD seconds: the pause.
    const size_t least = size_t(held * 44100.0);
    size_t q0 = p0, q1 = p0;
    for (size_t at = p0; at < p1; ++at) {
        if (!is_silent(played, at)) continue;
        size_t end = at;
        while (end < p1 && is_silent(played, end)) ++end;
        if (end - at >= least) {
            q0 = at;
            q1 = end;
            break;
        }
        at = end;
    }
    if (q1 == p0) {
        std::fprintf(stderr, "sound_check: no silence of %.2f s between sounds\n", held);
        return 1;
    }
    std::printf("played: %.2f s of the tune, %.2f s of silence, then %.2f s\n",
                double(q0 - p0) / 44100.0, double(q1 - q0) / 44100.0, double(p1 - q1) / 44100.0);
    const size_t before = q0 - p0, after = p1 - q1;
    // The tune's own silent frames on either side of the pause look like it;
    // after them the tune must go on with the sample where it stopped.
    size_t r1 = r0 + before;
    while (r1 < reference.size() / 2 && is_silent(reference, r1)) ++r1;
    if (r1 + after > reference.size() / 2) {
        std::fprintf(stderr, "sound_check: the reference is shorter than what was played\n");
        return 1;
    }
    if (std::memcmp(&played[2 * p0], &reference[2 * r0], before * 4) != 0) {
        std::fprintf(stderr,
                     "sound_check: before the pause it is not the tune sample for sample\n");
        return 1;
    }
    if (std::memcmp(&played[2 * q1], &reference[2 * r1], after * 4) != 0) {
        const size_t found = find_tenth(reference, played, q1);
        if (found < reference.size() / 2)
            std::fprintf(stderr,
                         "sound_check: after the pause the tune went on at %.4f s, not at %.4f s "
                         "where it stopped\n",
                         double(found - r0) / 44100.0, double(r1 - r0) / 44100.0);
        else
            std::fprintf(stderr, "sound_check: after the pause it is not the tune\n");
        return 1;
    }
    if (double(before + after) < seconds * 44100.0) {
        std::fprintf(stderr, "sound_check: only %.2f s were heard, not %.2f\n",
                     double(before + after) / 44100.0, seconds);
        return 1;
    }
    std::printf("then the tune on from where it stopped, sample for sample\n");
    return 0;
}

int write_tune(const char* which, const uint8_t* image, size_t length, const char* path) {
    if (length == 0) {
        std::printf("sound_check: this build carries no %s yet\n", which);
        return 77;
    }
    FILE* f = std::fopen(path, "wb");
    if (!f || std::fwrite(image, 1, length, f) != length) return 1;
    return std::fclose(f) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "tune") == 0)
        return write_tune("main tune", main_tune_image, main_tune_image_length, argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "dialog-tune") == 0)
        return write_tune("dialog tune", dialog_tune_image, dialog_tune_image_length, argv[2]);
    if (argc == 5 && std::strcmp(argv[1], "compare") == 0)
        return compare(argv[2], argv[3], std::atof(argv[4]), false);
    if (argc == 5 && std::strcmp(argv[1], "find") == 0)
        return compare(argv[2], argv[3], std::atof(argv[4]), true);
    if (argc == 6 && std::strcmp(argv[1], "resumed") == 0)
        return resumed(argv[2], argv[3], std::atof(argv[4]), std::atof(argv[5]));
    if (argc == 6 && std::strcmp(argv[1], "paused") == 0)
        return paused(argv[2], argv[3], std::atof(argv[4]), std::atof(argv[5]));
    std::fprintf(stderr, "usage: sound_check tune|dialog-tune OUT.sc68 | compare|find "
                         "PLAYED.raw REFERENCE.wav SECONDS | resumed|paused PLAYED.raw "
                         "REFERENCE.wav MUTED|HELD SECONDS\n");
    return 2;
}
