#include "engine/paula.h"

#include "engine/byte_order.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int phases = 2048; // step positions tabulated per output frame
// Two channels share a side and each reaches at most 128 * 64 = 8192 in magnitude, so a pair peaks
// at 16384 and a gain of 2 maps that to 32768.
constexpr float output_gain = 2.0f;

// The band-limited step, causal: blep[p].value[pad + k] is its value k + 1 - p / phases
// frames after it starts; a step takes the nearest phase (1/4096 of a frame
// at most away, which keeps the error some 100 dB down). The zeros around the
// taps let a step be added in aligned groups of four frames whatever its
// frame, so that one step's stores never straddle the next one's loads.
constexpr int pad = 3;
constexpr int group_taps = paula_kernel_taps + 4; // the taps spread over aligned groups
struct blep_row {
    float value[group_taps + 4];
};
blep_row blep[phases + 1]; // built once, by paula_init_tables

// Sums the power series of the modified Bessel function I0, making each term from the last by the
// factor (x / 2k) squared, until a term is too small to change a double.
double bessel_i0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < 1e-17 * sum) break;
    }
    return sum;
}

// Kaiser-windowed sinc, centred in [0, taps]. The cut-off sits low enough that
// the window's transition band ends at half the output rate.
constexpr double kernel_cutoff = 0.31; // cycles per output frame
constexpr double kernel_beta = 8.3;

double kernel(double x) {
    const double half = paula_kernel_taps / 2.0;
    double t = x - half;
    double r = t / half;
    // The window is zero outside its span; returning here also keeps the square root's argument
    // positive.
    if (r <= -1.0 || r >= 1.0) return 0.0;
    double arg = 2.0 * kernel_cutoff * t;
    // At the centre the quotient would be 0 / 0, so its limit of 1 is used.
    double sinc = arg == 0.0 ? 1.0 : std::sin(M_PI * arg) / (M_PI * arg);
    return 2.0 * kernel_cutoff * sinc * bessel_i0(kernel_beta * std::sqrt(1.0 - r * r)) /
           bessel_i0(kernel_beta);
}

bool build_blep() {
    // Integrate the kernel over the table's grid; at 1/2048 of a frame the
    // trapezoids are far finer than a float can tell.
    constexpr int points = paula_kernel_taps * phases;
    static double step[points + 1];
    const double h = 1.0 / phases;
    double previous = kernel(0.0);
    step[0] = 0.0;
    for (int j = 0; j < points; ++j) {
        double next = kernel(static_cast<double>(j + 1) * h);
        step[j + 1] = step[j] + 0.5 * (previous + next) * h;
        previous = next;
    }
    const double total = step[points];
    memset(blep, 0, sizeof blep);
    for (int p = 0; p <= phases; ++p)
        for (int k = 0; k < paula_kernel_taps; ++k)
            blep[p].value[pad + k] = static_cast<float>(step[(k + 1) * phases - p] / total);
    return true;
}

uint32_t gcd(uint32_t a, uint32_t b) {
    while (b != 0) {
        uint32_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// Derives the CPU interrupt level from the sources both enabled and requested, the highest group
// winning, and reports it only when it changes. A second request at the same level makes no call.
// Code that changes intena or intreq has to call this afterwards.
void update_interrupt(paula_state* paula) {
    int level = 0;
    if ((paula->intena & paula_int_enable) != 0) {
        unsigned pending = paula->intena & paula->intreq & paula_int_sources;
        if (pending & 0x2000)
            level = 6;
        else if (pending & 0x1800)
            level = 5;
        else if (pending & 0x0780)
            level = 4;
        else if (pending & 0x0070)
            level = 3;
        else if (pending & 0x0008)
            level = 2;
        else if (pending & 0x0007)
            level = 1;
    }
    if (level != paula->interrupt_level) {
        paula->interrupt_level = level;
        if (paula->interrupt != nullptr) paula->interrupt(paula->interrupt_context, level);
    }
}

void request_interrupt(paula_state* paula, int channel) {
    paula->intreq |= static_cast<uint16_t>(paula_int_aud0 << channel);
    update_interrupt(paula);
}

// Bit 15 of value picks the direction, and bits not set in value stay as they were: from 0x0201,
// writing 0x8002 gives 0x0203 and writing 0x0001 gives 0x0200.
uint16_t set_clear(uint16_t old, uint16_t value, uint16_t mask) {
    if (value & paula_set_clear) return static_cast<uint16_t>(old | (value & mask));
    return static_cast<uint16_t>(old & ~(value & mask));
}

// Four floats at a time; GCC and clang both lower this to the machine's vectors.
typedef float float4 __attribute__((vector_size(16)));

// Copying through memcpy allows any float address, which the table needs because its rows are read
// from shifted starts.
inline float4 load4(const float* p) {
    float4 v;
    memcpy(&v, p, sizeof v);
    return v;
}

inline void store4(float* p, float4 v) {
    memcpy(p, &v, sizeof v);
}

// Adds a step of `delta` at `phase` units into `frame` (absolute) of channel
// c's ring of pending parts and its floats in the ring of changes.
__attribute__((always_inline)) inline void add_step(float* pending, float (*change)[4], int c,
                                                    uint64_t frame, uint32_t phase,
                                                    float phase_scale, int delta) {
    static_assert(paula_kernel_taps % 4 == 0, "taps go four at a time");
    constexpr uint32_t mask = paula_ring_frames - 1;
    int p = static_cast<int>(static_cast<float>(phase) * phase_scale + 0.5f);
    if (p > phases) p = phases;
    const uint32_t first = static_cast<uint32_t>(frame) + 1;
    const uint32_t offset = first & 3;
    const float* value = blep[p].value + pad - offset;
    const float a = static_cast<float>(delta);
    const uint32_t aligned = (first - offset) & mask;
    if (aligned <= paula_ring_frames - group_taps) {
        float* at = pending + aligned;
        for (int k = 0; k < group_taps; k += 4)
            store4(at + k, load4(at + k) + a * load4(value + k));
    } else {
        for (int k = 0; k < group_taps; k += 4) {
            float* at = pending + ((aligned + k) & mask); // a group never wraps
            store4(at, load4(at) + a * load4(value + k));
        }
    }
    change[(first + paula_kernel_taps) & mask][c] += a;
}

typedef int32_t int4 __attribute__((vector_size(16)));

// Filter output to 16-bit samples: rounded (halves upwards) through a positive
// bias so that truncation rounds, and clamped, four at a time.
void convert(const float* filtered, int16_t* out, int count) {
    int i = 0;
#if defined(__SSE2__)
    // Eight at a time, clamped as floats (below 0 or unordered to 0, above
    // 65535 to 65535: what truncating and then clamping the integers gives),
    // narrowed by the machine's saturating pack, which is exact once the
    // values are clamped.
    const __m128 gain = _mm_set1_ps(output_gain), bias = _mm_set1_ps(32768.5f);
    const __m128 lowest = _mm_setzero_ps(), highest = _mm_set1_ps(65535.0f);
    const __m128i centre = _mm_set1_epi32(32768);
    for (; i + 8 <= count; i += 8) {
        __m128i v[2];
        for (int h = 0; h < 2; ++h) {
            __m128 x = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(filtered + i + 4 * h), gain), bias);
            x = _mm_min_ps(_mm_max_ps(x, lowest), highest);
            v[h] = _mm_sub_epi32(_mm_cvttps_epi32(x), centre);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(v[0], v[1]));
    }
#endif
    for (; i + 4 <= count; i += 4) {
        int4 v = __builtin_convertvector(load4(filtered + i) * output_gain + 32768.5f, int4);
        int4 low = v < 0;
        v &= ~low;
        int4 high = v > 65535;
        v = (v & ~high) | (65535 & high);
        v -= 32768;
        for (int k = 0; k < 4; ++k) out[i + k] = static_cast<int16_t>(v[k]);
    }
    for (; i < count; ++i) {
        int v = static_cast<int>(filtered[i] * output_gain + 32768.5f);
        v = v < 0 ? 0 : v > 65535 ? 65535 : v;
        out[i] = static_cast<int16_t>(v - 32768);
    }
}

// A level change of the channel at the current frame (volume, start, stop).
void step_now(paula_state* paula, int c, int new_level) {
    paula_channel* ch = &paula->channel[c];
    int delta = new_level - ch->level;
    if (delta != 0)
        add_step(paula->pending[c], paula->change, c, paula->frame, 0, paula->phase_scale, delta);
    ch->level = new_level;
}

uint16_t fetch_word(const paula_state* paula, uint32_t address) {
    return byte_order_get_be16(paula->ram + (address & paula->ram_mask));
}

// AUDxLEN counts words; 0 stands for 65536.
uint32_t block_words(const paula_channel* ch) {
    return ch->length != 0 ? ch->length : 65536u;
}

// Copies the registers to the working pointer and count, then raises the channel's interrupt. A
// location or length written after that waits for the next latch, when this block has run out.
void latch_block(paula_state* paula, int c) {
    paula_channel* ch = &paula->channel[c];
    ch->pointer = ch->location;
    ch->words_left = block_words(ch);
    request_interrupt(paula, c);
}

void next_word(paula_state* paula, int c) {
    paula_channel* ch = &paula->channel[c];
    if (ch->words_left == 0) latch_block(paula, c);
    ch->word = fetch_word(paula, ch->pointer);
    ch->pointer += 2;
    --ch->words_left;
    ch->low_byte = false;
    ch->sample = static_cast<int8_t>(ch->word >> 8);
}

void start_channel(paula_state* paula, int c) {
    paula_channel* ch = &paula->channel[c];
    ch->active = true;
    // No words left makes next_word latch the registers, even if an earlier block was cut short.
    ch->words_left = 0;
    next_word(paula, c); // latches the block and raises the interrupt now
    ch->next_frame = paula->frame;
    ch->next_phase = 0;
    // The sample is fetched but not yet heard: run_channel queues its step without first moving on
    // to the next byte.
    ch->first_sample_pending = true;
}

void stop_channel(paula_state* paula, int c) {
    paula_channel* ch = &paula->channel[c];
    ch->active = false;
    ch->first_sample_pending = false;
    ch->sample = 0;
    step_now(paula, c, 0);
}

// Plays channel c's samples that start before frame `end`. The registers
// cannot change while frames are mixed, so the period holds throughout; the
// state lives in locals because the stores into the mixer's buffers would
// otherwise force it back to memory at every sample.
void run_channel(paula_state* paula, int c, uint64_t end) {
    paula_channel* ch = &paula->channel[c];
    if (!ch->active || ch->next_frame >= end) return;
    const uint32_t units_per_frame = paula->units_per_frame;
    const uint64_t period_frames = ch->period_frames;
    const uint32_t period_phase = ch->period_phase;
    const float scale = paula->phase_scale;
    const int gain = ch->gain;
    const uint8_t* ram = paula->ram;
    const uint32_t mask = paula->ram_mask;
    float* pending = paula->pending[c];
    float(*change)[4] = paula->change;

    uint64_t frame = ch->next_frame;
    uint32_t phase = ch->next_phase;
    int level = ch->level, sample = ch->sample;
    bool low_byte = ch->low_byte;
    uint16_t word = ch->word;
    uint32_t pointer = ch->pointer, words_left = ch->words_left;
    bool first_sample_pending = ch->first_sample_pending;
    uint64_t played = 0;
    // Puts `s` on the output from the current time and moves on a sample.
    const auto play = [&](int s) {
        ++played;
        sample = s;
        const int new_level = sample * gain;
        if (new_level != level)
            add_step(pending, change, c, frame, phase, scale, new_level - level);
        level = new_level;
        frame += period_frames;
        phase += period_phase;
        if (phase >= units_per_frame) {
            phase -= units_per_frame;
            ++frame;
        }
    };
    // A block's first sample, its word already fetched; then the low byte
    // of the word playing; then whole words, high byte and low.
    if (first_sample_pending) {
        first_sample_pending = false;
        play(sample);
    }
    if (!low_byte && frame < end) {
        low_byte = true;
        play(static_cast<int8_t>(word & 0xFF));
    }
    while (frame < end) {
        if (words_left == 0) {
            pointer = ch->location;
            words_left = block_words(ch);
            request_interrupt(paula, c);
        }
        word = byte_order_get_be16(ram + (pointer & mask));
        pointer += 2;
        --words_left;
        low_byte = false;
        play(static_cast<int8_t>(word >> 8));
        if (frame >= end) break;
        low_byte = true;
        play(static_cast<int8_t>(word & 0xFF));
    }
    ch->next_frame = frame;
    ch->next_phase = phase;
    ch->level = level;
    ch->sample = sample;
    ch->low_byte = low_byte;
    ch->word = word;
    ch->pointer = pointer;
    ch->words_left = words_left;
    ch->first_sample_pending = first_sample_pending;
    paula->samples_played += played;
}

void set_dma(paula_state* paula, uint16_t value) {
    bool before[4];
    for (int c = 0; c < 4; ++c)
        before[c] = (paula->dmacon & paula_dma_enable) != 0 && (paula->dmacon & (1 << c)) != 0;
    // A channel runs only with its own bit and the master bit set, and only a change of that acts.
    // From 0x0201, writing 0x8002 starts channel 1 without restarting channel 0; writing 0x0200
    // then stops both.
    paula->dmacon = set_clear(paula->dmacon, value, 0x07FF);
    for (int c = 0; c < 4; ++c) {
        bool after = (paula->dmacon & paula_dma_enable) != 0 && (paula->dmacon & (1 << c)) != 0;
        if (after && !before[c]) start_channel(paula, c);
        if (!after && before[c]) stop_channel(paula, c);
    }
}

// A sample's length in frames and units, kept with the register.
void set_period(const paula_state* paula, paula_channel* ch, uint16_t value) {
    ch->period = value;
    // The lower limit also keeps the length above zero, without which run_channel's loop would not
    // advance.
    const int period = value < paula_min_period ? paula_min_period : value;
    // Period 428 at 44100 Hz is 428 * 8820 = 3774960 units, which makes 5 frames and 228065 of the
    // next frame's 709379 units.
    const uint32_t units = static_cast<uint32_t>(period) * paula->units_per_clock;
    ch->period_frames = units / paula->units_per_frame;
    ch->period_phase = units % paula->units_per_frame;
}

// Registers differ in when they act: location and length at the next latch, the period once the
// sample now playing ends, because its end is already set, and the volume at once.
void write_channel(paula_state* paula, int c, uint32_t reg, uint16_t value) {
    paula_channel* ch = &paula->channel[c];
    switch (reg) {
    case 0x0:
        ch->location = (ch->location & 0x0000FFFFu) | static_cast<uint32_t>(value) << 16;
        break;
    case 0x2:
        ch->location = (ch->location & 0xFFFF0000u) | (value & 0xFFFEu);
        break;
    case 0x4:
        ch->length = value;
        break;
    case 0x6:
        set_period(paula, ch, value);
        break;
    case 0x8: {
        ch->volume = value;
        // Seven bits count and anything above 64 is full volume: 0x7F gives 64, while 0x80 gives
        // 0.
        int gain = value & 0x7F;
        ch->gain = gain > 64 ? 64 : gain;
        // A first sample still pending has no level on the output yet; run_channel applies the new
        // gain when it starts it.
        if (ch->active && !ch->first_sample_pending) step_now(paula, c, ch->sample * ch->gain);
        break;
    }
    default:
        break; // AUDxDAT: only DMA playback is modelled
    }
}

} // namespace

// Built the first time, once even where two players start on two threads at
// once; the mixer reads the table without asking again.
void paula_init_tables() {
    static const bool built = build_blep();
    (void)built;
}

void paula_reset(paula_state* paula, const uint8_t* ram, uint32_t ram_size, uint32_t rate) {
    paula_init_tables();
    // This clears the interrupt callback too, so the callback has to be set after a reset.
    memset(paula, 0, sizeof *paula);
    paula->ram = ram;
    // For 512 KB this is 0x7FFFE, so addresses wrap at the end of RAM and come out even.
    paula->ram_mask = (ram_size - 1) & ~1u;
    paula->rate = rate;
    // In common units a colour clock and a frame are both whole numbers, so timing does not drift.
    // At 44100 Hz the divisor is 5, giving 8820 units per clock and 709379 per frame.
    uint32_t g = gcd(paula_clock_hz, rate);
    paula->units_per_clock = rate / g;
    paula->units_per_frame = paula_clock_hz / g;
    paula->phase_scale = static_cast<float>(phases) / static_cast<float>(paula->units_per_frame);
    // Has to follow the unit setup, which set_period divides by.
    for (paula_channel& ch : paula->channel) set_period(paula, &ch, 0);
    paula->filter_coefficient = static_cast<float>(
        1.0 - std::exp(-2.0 * M_PI * paula_filter_hz / static_cast<double>(rate)));
}

void paula_stop(paula_state* paula) {
    for (int c = 0; c < 4; ++c) {
        if (paula->channel[c].active) stop_channel(paula, c);
        paula_channel* ch = &paula->channel[c];
        ch->location = 0;
        ch->length = 0;
        set_period(paula, ch, 0);
        ch->volume = 0;
        ch->gain = 0;
    }
    // Cleared before the update, so that a raised interrupt level falls to 0 and the callback
    // hears of it.
    paula->dmacon = paula->intena = paula->intreq = paula->adkcon = 0;
    update_interrupt(paula);
}

void paula_write(paula_state* paula, uint32_t reg, uint16_t value) {
    reg &= 0x1FE;
    if (reg >= paula_reg_aud0 && reg < paula_reg_aud0 + 0x40) {
        // Offset 0x0B8 lies 0x18 past the first channel's block: channel 1, register 0x8, the
        // volume.
        write_channel(paula, static_cast<int>((reg - paula_reg_aud0) >> 4), reg & 0xF, value);
        return;
    }
    switch (reg) {
    case paula_reg_dmacon:
        set_dma(paula, value);
        break;
    case paula_reg_intena:
        paula->intena = set_clear(paula->intena, value, paula_register_bits);
        update_interrupt(paula);
        break;
    case paula_reg_intreq:
        paula->intreq = set_clear(paula->intreq, value, paula_register_bits);
        update_interrupt(paula);
        break;
    case paula_reg_adkcon:
        paula->adkcon = set_clear(paula->adkcon, value, paula_register_bits);
        break;
    default:
        break;
    }
}

uint16_t paula_read(const paula_state* paula, uint32_t reg) {
    switch (reg & 0x1FE) {
    case paula_reg_dmaconr:
        return paula->dmacon;
    case paula_reg_adkconr:
        return paula->adkcon;
    case paula_reg_intenar:
        return paula->intena;
    case paula_reg_intreqr:
        return paula->intreq;
    default:
        return 0;
    }
}

void paula_mix(paula_state* paula, int16_t* out, int frames) {
    constexpr uint32_t mask = paula_ring_frames - 1;
    while (frames > 0) {
        int n = frames < paula_chunk_frames ? frames : paula_chunk_frames;
        const uint64_t end = paula->frame + static_cast<uint64_t>(n);
        for (int c = 0; c < 4; ++c) run_channel(paula, c, end);

        // The four channels of a frame as one vector: their running levels,
        // the steps' pending parts; left is channels 0 + 3, right 1 + 2, each
        // summed in the order the scalar mix always used, and the filter runs
        // on both sides at once, in lanes 0 and 1.
        const float a = paula->filter_coefficient;
        const float4 coefficient = {a, a, a, a};
        float4 running = load4(paula->running);
        float4 filter = {paula->filter_left, paula->filter_right, 0.0f, 0.0f};
        const float4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
        float(*change)[4] = paula->change;
        float* into = paula->filtered;
        // One frame, given its pending parts.
        const auto mix_frame = [&](float4 parts, const float* slot_change)
            __attribute__((always_inline)) {
            running += load4(slot_change);
            const float4 level = running + parts;
            // Lane 0: 0 + 3, lane 1: 1 + 2 (an exact sum either way round).
            const float4 sides = level + __builtin_shufflevector(level, level, 3, 2, 1, 0);
            filter += coefficient * (sides - filter);
            into[0] = filter[0];
            into[1] = filter[1];
            into += 2;
        };
        // Frames `count` from ring slot `at` on, without passing the ring's
        // end: aligned groups of four frames have their channels' pending
        // parts turned into four frames' vectors at once, the frames around
        // them one at a time. Each slot is read once and cleared for the
        // frame it serves next.
        float* const p0 = paula->pending[0];
        float* const p1 = paula->pending[1];
        float* const p2 = paula->pending[2];
        float* const p3 = paula->pending[3];
        // A frame on its own, its pending parts gathered.
        const auto mix_one = [&](int k) __attribute__((always_inline)) {
            const float4 parts = {p0[k], p1[k], p2[k], p3[k]};
            p0[k] = p1[k] = p2[k] = p3[k] = 0.0f;
            mix_frame(parts, change[k]);
            store4(change[k], zero);
        };
        const auto mix_run = [&](int at, int count) __attribute__((always_inline)) {
            const int stop = at + count;
            int k = at;
            for (; k < stop && (k & 3) != 0; ++k) mix_one(k);
            for (; k + 4 <= stop; k += 4) {
                const float4 c0 = load4(p0 + k), c1 = load4(p1 + k), c2 = load4(p2 + k),
                             c3 = load4(p3 + k);
                store4(p0 + k, zero);
                store4(p1 + k, zero);
                store4(p2 + k, zero);
                store4(p3 + k, zero);
                const float4 t0 = __builtin_shufflevector(c0, c1, 0, 4, 1, 5);
                const float4 t1 = __builtin_shufflevector(c2, c3, 0, 4, 1, 5);
                const float4 t2 = __builtin_shufflevector(c0, c1, 2, 6, 3, 7);
                const float4 t3 = __builtin_shufflevector(c2, c3, 2, 6, 3, 7);
                mix_frame(__builtin_shufflevector(t0, t1, 0, 1, 4, 5), change[k]);
                mix_frame(__builtin_shufflevector(t0, t1, 2, 3, 6, 7), change[k + 1]);
                mix_frame(__builtin_shufflevector(t2, t3, 0, 1, 4, 5), change[k + 2]);
                mix_frame(__builtin_shufflevector(t2, t3, 2, 3, 6, 7), change[k + 3]);
                store4(change[k], zero);
                store4(change[k + 1], zero);
                store4(change[k + 2], zero);
                store4(change[k + 3], zero);
            }
            for (; k < stop; ++k) mix_one(k);
        };
        // Up to the ring's end, then on from its start.
        const int start = static_cast<int>(static_cast<uint32_t>(paula->frame) & mask);
        const int first = n < paula_ring_frames - start ? n : paula_ring_frames - start;
        mix_run(start, first);
        if (first < n) mix_run(0, n - first);
        paula->filter_left = filter[0];
        paula->filter_right = filter[1];
        store4(paula->running, running);
        convert(paula->filtered, out, 2 * n);

        paula->frame = end;
        out += 2 * n;
        frames -= n;
    }
}
