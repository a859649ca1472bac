// Paula's four audio DMA channels, its audio registers and interrupt bits, and
// the mixer that turns the channels' sample steps into band-limited 16-bit stereo.
//
// Each channel's output is the staircase Paula's DAC makes: a level (sample
// times volume) held for `period` colour clocks. Every change of level is added
// to the output as a band-limited step (the integral of a 12-frame Kaiser-
// windowed sinc, cut-off 0.31 of the output rate, tabulated at 2048 phases),
// timed on the colour clock, so high notes do not alias.
// After the mix, a one-pole low-pass at 4.42 kHz gives the A500's output its
// character (the fixed filter; the switchable "LED" filter stays off).
// Channels 0 and 3 go left, 1 and 2 right. Not modelled: ADKCON modulation
// (the register is kept and reads back) and AUDxDAT playback without DMA.
#pragma once

#include <cstdint>

constexpr uint32_t paula_clock_hz = 3546895; // PAL colour clock
constexpr int paula_min_period = 124;        // DMA cannot fetch faster than this
constexpr int paula_kernel_taps = 12;        // length of the band-limited step, in output frames
constexpr int paula_chunk_frames = 256;      // frames mixed per pass
constexpr float paula_filter_hz = 4420.0f;   // the A500's fixed output low-pass
// The mixer's ring of frames: a pass and the windows reaching past it fit.
constexpr int paula_ring_frames = 512;
static_assert(paula_ring_frames >= paula_chunk_frames + paula_kernel_taps + 8, "ring too short");

// Custom chip register offsets from $DFF000.
constexpr uint32_t paula_reg_dmaconr = 0x002;
constexpr uint32_t paula_reg_adkconr = 0x010;
constexpr uint32_t paula_reg_intenar = 0x01C;
constexpr uint32_t paula_reg_intreqr = 0x01E;
constexpr uint32_t paula_reg_dmacon = 0x096;
constexpr uint32_t paula_reg_intena = 0x09A;
constexpr uint32_t paula_reg_intreq = 0x09C;
constexpr uint32_t paula_reg_adkcon = 0x09E;
constexpr uint32_t paula_reg_aud0 = 0x0A0; // then every 16 bytes: LCH LCL LEN PER VOL DAT

constexpr uint16_t paula_set_clear = 0x8000;
constexpr uint16_t paula_register_bits = 0x7FFF; // what a set/clear write can change
constexpr uint16_t paula_dma_enable = 0x0200;
constexpr uint16_t paula_int_enable = 0x4000;
constexpr uint16_t paula_int_sources = 0x3FFF; // the fourteen interrupt request bits
constexpr uint16_t paula_int_aud0 = 0x0080;    // then AUD1-AUD3 in the bits above

struct paula_channel {
    // Registers as written.
    uint32_t location; // AUDxLC
    uint16_t length;   // AUDxLEN, in words; 0 means 65536
    uint16_t period;   // AUDxPER
    uint16_t volume;   // AUDxVOL as written

    // DMA state.
    bool active;
    uint32_t pointer;          // next word to fetch
    uint32_t words_left;       // in the block being played
    uint16_t word;             // the word being played
    bool low_byte;             // the low byte of `word` is playing (else the high one)
    int sample;                // signed sample now on the output
    int gain;                  // effective volume 0-64
    int level;                 // sample * gain, what the channel outputs now
    uint64_t next_frame;       // when the next sample starts: output frame ...
    uint32_t next_phase;       // ... and units into it
    bool first_sample_pending; // the first sample of a block just started: not yet on the output
    uint64_t period_frames;    // a sample's length at this period: frames ...
    uint32_t period_phase;     // ... and units
};

struct paula_state {
    const uint8_t* ram; // chip RAM the channels read
    uint32_t ram_mask;  // address mask of chip RAM (size - 1, even addresses)
    uint16_t dmacon, intena, intreq, adkcon;
    paula_channel channel[4];

    // Interrupt level changes go to the CPU here.
    void (*interrupt)(void* context, int level);
    void* interrupt_context;
    int interrupt_level;

    // Time: frames already mixed; a colour clock and a frame in common units.
    uint64_t frame;
    uint32_t units_per_clock;
    uint32_t units_per_frame;
    uint32_t rate;
    float phase_scale; // kernel phases per unit
    // Samples the four channels have played in all, each a step to mix: what
    // mixing costs grows with it (a search that renders unheard counts it).
    uint64_t samples_played;

    // Mixer: rings (indexed by frame) of the pending parts of band-limited
    // steps, one per channel, whose taps a step adds four frames at a time;
    // of the level changes that take over after a step's window, a frame's
    // four channels side by side, as the mix reads them; and per channel the
    // running level. Kept per channel so that the sums come out the same
    // however the frames are split into calls.
    alignas(16) float pending[4][paula_ring_frames];
    alignas(16) float change[paula_ring_frames][4];
    float running[4];
    float filter_left, filter_right;
    float filtered[2 * paula_chunk_frames]; // the filter's output before rounding
    float filter_coefficient;
};

// Builds the band-limited step table the first time; cheap to call again.
void paula_init_tables();

// Power-on state for output at `rate` frames per second over `ram` (size a power of two).
void paula_reset(paula_state* paula, const uint8_t* ram, uint32_t ram_size, uint32_t rate);

// Stops all channels and clears the registers; the mixer's history is kept, so
// the output falls to silence without a click.
void paula_stop(paula_state* paula);

// Register access at offset `reg` from $DFF000 (even), taking effect at the
// current frame.
void paula_write(paula_state* paula, uint32_t reg, uint16_t value);
uint16_t paula_read(const paula_state* paula, uint32_t reg);

// Mixes `frames` frames of interleaved left/right 16-bit output.
void paula_mix(paula_state* paula, int16_t* out, int frames);
