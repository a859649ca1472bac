// Paula driven through its registers: pitch, volume, stereo routing, looping,
// DMA control, interrupts, band-limiting, and output that does not depend on
// how the frames are split into calls.
#include <gtest/gtest.h>

#include <memory>

#include "engine/paula.h"
#include "test_dsp.h"

namespace {

constexpr uint32_t ram_size = 512 * 1024;
constexpr double rate = 44100.0;

struct interrupt_log {
    int level = 0;
    int changes = 0;
};

void on_interrupt(void* context, int level) {
    auto* log = static_cast<interrupt_log*>(context);
    log->level = level;
    ++log->changes;
}

class paula_test : public ::testing::Test {
  protected:
    void SetUp() override {
        ram_.assign(ram_size, 0);
        paula_ = std::make_unique<paula_state>();
        paula_reset(paula_.get(), ram_.data(), ram_size, 44100);
        paula_->interrupt = on_interrupt;
        paula_->interrupt_context = &irq_;
    }
    void write(uint32_t reg, uint16_t value) { paula_write(paula_.get(), reg, value); }
    void channel(int c, uint32_t address, uint16_t words, uint16_t period, uint16_t volume) {
        uint32_t base = paula_reg_aud0 + 16 * c;
        write(base + 0, static_cast<uint16_t>(address >> 16));
        write(base + 2, static_cast<uint16_t>(address));
        write(base + 4, words);
        write(base + 6, period);
        write(base + 8, volume);
    }
    void square(uint32_t address, int bytes, int copies = 1) {
        for (int k = 0; k < copies; ++k)
            for (int i = 0; i < bytes; ++i)
                ram_[address + k * bytes + i] = static_cast<uint8_t>(i < bytes / 2 ? 127 : -128);
    }
    std::vector<int16_t> mix(int frames) {
        std::vector<int16_t> out(2 * frames);
        paula_mix(paula_.get(), out.data(), frames);
        return out;
    }
    std::vector<uint8_t> ram_;
    std::unique_ptr<paula_state> paula_;
    interrupt_log irq_;
};

TEST_F(paula_test, pitch_follows_the_period) {
    // A 32-byte square sounds at clock / (period * 32); periods under the DMA
    // limit play at the limit.
    struct row {
        uint16_t period;
        double hz;
    } rows[] = {{428, 3546895.0 / (428 * 32)}, {214, 3546895.0 / (214 * 32)},
                {127, 3546895.0 / (127 * 32)}, {1000, 3546895.0 / (1000 * 32)},
                {60, 3546895.0 / (124 * 32)},  {0, 3546895.0 / (124 * 32)}};
    for (const row& w : rows) {
        SetUp();
        square(0x1000, 32);
        channel(0, 0x1000, 16, w.period, 64);
        write(paula_reg_dmacon, paula_set_clear | paula_dma_enable | 1);
        std::vector<double> left = dsp_side(mix(65536 + 4410), 0, 4410);
        EXPECT_NEAR(dsp_peak_hz(left, rate), w.hz, w.hz * 0.001) << "period " << w.period;
    }
}

TEST_F(paula_test, channels_go_left_or_right) {
    const bool left_side[4] = {true, false, false, true};
    for (int c = 0; c < 4; ++c) {
        SetUp();
        square(0x2000, 32);
        channel(c, 0x2000, 16, 428, 64);
        write(paula_reg_dmacon,
              static_cast<uint16_t>(paula_set_clear | paula_dma_enable | (1 << c)));
        std::vector<int16_t> out = mix(8820);
        double left = dsp_rms(dsp_side(out, 0)), right = dsp_rms(dsp_side(out, 1));
        if (left_side[c]) {
            EXPECT_GT(left, 10000.0) << "channel " << c;
            EXPECT_EQ(right, 0.0) << "channel " << c;
        } else {
            EXPECT_EQ(left, 0.0) << "channel " << c;
            EXPECT_GT(right, 10000.0) << "channel " << c;
        }
    }
}

TEST_F(paula_test, volume_scales_the_level_and_stops_at_64) {
    struct row {
        uint16_t volume;
        double relative; // to volume 64
    } rows[] = {{64, 1.0}, {32, 0.5},  {16, 0.25},  {1, 1.0 / 64}, {0, 0.0},
                {65, 1.0}, {127, 1.0}, {0x80, 0.0}, {0xC0, 1.0},   {0x0120, 0.5}};
    double full = 0;
    for (const row& w : rows) {
        SetUp();
        square(0x3000, 32);
        channel(1, 0x3000, 16, 428, w.volume);
        write(paula_reg_dmacon, paula_set_clear | paula_dma_enable | 2);
        double level = dsp_rms(dsp_side(mix(22050), 1, 4410));
        if (w.volume == 64) full = level;
        EXPECT_NEAR(level, full * w.relative, full * 0.002) << "volume " << w.volume;
    }
}

TEST_F(paula_test, volume_change_while_playing_takes_effect) {
    square(0x3000, 32);
    channel(2, 0x3000, 16, 428, 64);
    write(paula_reg_dmacon, paula_set_clear | paula_dma_enable | 4);
    double loud = dsp_rms(dsp_side(mix(8820), 1, 441));
    write(paula_reg_aud0 + 32 + 8, 16);
    mix(441);
    double quiet = dsp_rms(dsp_side(mix(8820), 1));
    EXPECT_NEAR(quiet / loud, 0.25, 0.002);
}

// A volume written in the middle of a sample changes the level there and
// then, not at the next sample: a slow fade on a long, low note is heard as
// it is written.
TEST_F(paula_test, volume_change_takes_effect_within_a_sample) {
    for (int i = 0; i < 64; ++i) ram_[0x3000 + i] = 100; // one level throughout
    channel(1, 0x3000, 32, 65535, 64);                   // a sample lasts 815 frames
    write(paula_reg_dmacon, paula_set_clear | paula_dma_enable | 2);
    const double loud = dsp_rms(dsp_side(mix(1000), 1, 900)); // in the second sample
    write(paula_reg_aud0 + 16 + 8, 32);
    const double quiet = dsp_rms(dsp_side(mix(200), 1, 100)); // the next sample is 630 away
    EXPECT_NEAR(quiet / loud, 0.5, 0.005);
}

// Stopped (the engine stops the chip before each track), Paula is as after
// a reset: no DMA, no interrupt enabled or asked for, so that a channel the
// next track starts raises no interrupt before that track enables it.
TEST_F(paula_test, stop_leaves_nothing_enabled) {
    square(0x1000, 32);
    write(paula_reg_intena, paula_set_clear | paula_int_enable | 0x0780);
    write(paula_reg_adkcon, paula_set_clear | 0x00FF);
    channel(0, 0x1000, 16, 428, 64);
    write(paula_reg_dmacon, paula_set_clear | paula_dma_enable | 1);
    EXPECT_EQ(irq_.level, 4);
    mix(441);
    paula_stop(paula_.get());
    EXPECT_EQ(irq_.level, 0);
    for (uint32_t reg :
         {paula_reg_dmaconr, paula_reg_intenar, paula_reg_intreqr, paula_reg_adkconr})
        EXPECT_EQ(paula_read(paula_.get(), reg), 0) << std::hex << reg;
    mix(441);
    EXPECT_EQ(dsp_rms(dsp_side(mix(441), 0)), 0.0);
    channel(0, 0x1000, 16, 428, 64);
    write(paula_reg_dmacon, paula_set_clear | paula_dma_enable | 1);
    EXPECT_EQ(paula_read(paula_.get(), paula_reg_intreqr), 0x0080);
    EXPECT_EQ(irq_.level, 0);
}

// A looped 32-byte block sounds exactly like one long block of the same
// bytes: no seam at the reload.
TEST_F(paula_test, looping_is_seamless) {
    square(0x4000, 32, 1);
    channel(0, 0x4000, 16, 300, 64);
    write(paula_reg_dmacon, paula_set_clear | paula_dma_enable | 1);
    std::vector<int16_t> looped = mix(20000);

    SetUp();
    square(0x4000, 32, 200); // 200 copies cover the 20000 frames
    channel(0, 0x4000, 16 * 200, 300, 64);
    write(paula_reg_dmacon, paula_set_clear | paula_dma_enable | 1);
    std::vector<int16_t> flat = mix(20000);
    EXPECT_EQ(looped, flat);
}

// The usual one-shot-then-loop: start a block, then point the registers at
// the loop, which the next reload takes.
TEST_F(paula_test, reload_takes_the_registers_written_after_the_start) {
    for (int i = 0; i < 64; ++i) ram_[0x5000 + i] = static_cast<uint8_t>(i * 3 - 90); // attack
    square(0x6000, 16);
    channel(3, 0x5000, 32, 250, 50);
    write(paula_reg_dmacon, paula_set_clear | paula_dma_enable | 8);
    channel(3, 0x6000, 8, 250, 50);
    std::vector<int16_t> played = mix(15000);

    SetUp();
    for (int i = 0; i < 64; ++i) ram_[0x10000 + i] = static_cast<uint8_t>(i * 3 - 90);
    square(0x10000 + 64, 16, 500);
    channel(3, 0x10000, 32 + 8 * 500, 250, 50);
    write(paula_reg_dmacon, paula_set_clear | paula_dma_enable | 8);
    EXPECT_EQ(played, mix(15000));
}

TEST_F(paula_test, dma_control) {
    square(0x1000, 32);
    channel(0, 0x1000, 16, 428, 64);
    // Channel bit without the master enable: silent.
    write(paula_reg_dmacon, paula_set_clear | 1);
    EXPECT_EQ(paula_read(paula_.get(), paula_reg_dmaconr), 0x0001);
    EXPECT_EQ(dsp_rms(dsp_side(mix(4410), 0)), 0.0);
    write(paula_reg_dmacon, paula_set_clear | paula_dma_enable);
    EXPECT_EQ(paula_read(paula_.get(), paula_reg_dmaconr), 0x0201);
    EXPECT_GT(dsp_rms(dsp_side(mix(4410), 0)), 10000.0);
    // Clearing the master stops the channel; the output falls to exact silence.
    write(paula_reg_dmacon, paula_dma_enable);
    EXPECT_EQ(paula_read(paula_.get(), paula_reg_dmaconr), 0x0001);
    mix(4410);
    EXPECT_EQ(dsp_rms(dsp_side(mix(4410), 0)), 0.0);
    // Write-only audio registers read as zero; ADKCON reads back through ADKCONR.
    write(paula_reg_adkcon, paula_set_clear | 0x00FF);
    write(paula_reg_adkcon, 0x000F);
    EXPECT_EQ(paula_read(paula_.get(), paula_reg_adkconr), 0x00F0);
    EXPECT_EQ(paula_read(paula_.get(), paula_reg_aud0 + 6), 0);
}

TEST_F(paula_test, audio_interrupts_at_start_and_reload) {
    square(0x1000, 32);
    write(paula_reg_intena, paula_set_clear | paula_int_enable | 0x0100); // channel 1 only
    channel(1, 0x1000, 16, 200, 64);
    channel(0, 0x1000, 16, 200, 64);
    write(paula_reg_dmacon, paula_set_clear | paula_dma_enable | 1);
    // Channel 0's request is there but not enabled: no interrupt.
    EXPECT_EQ(paula_read(paula_.get(), paula_reg_intreqr), 0x0080);
    EXPECT_EQ(irq_.level, 0);
    write(paula_reg_dmacon, paula_set_clear | 2);
    EXPECT_EQ(paula_read(paula_.get(), paula_reg_intreqr), 0x0180);
    EXPECT_EQ(irq_.level, 4);
    write(paula_reg_intreq, 0x0180);
    EXPECT_EQ(irq_.level, 0);
    // The reload comes after 32 samples of 200 clocks each.
    const double reload_frames = 32 * 200 * rate / 3546895.0; // 79.57
    mix(static_cast<int>(reload_frames) - 1);
    EXPECT_EQ(irq_.level, 0);
    mix(2);
    EXPECT_EQ(irq_.level, 4);
    EXPECT_EQ(paula_read(paula_.get(), paula_reg_intreqr), 0x0180);
    // Without the master enable bit nothing reaches the CPU.
    write(paula_reg_intena, paula_int_enable);
    EXPECT_EQ(irq_.level, 0);
}

// AUDxLEN counts words, and 0 stands for 65,536 of them: the block reloads
// (and asks for its interrupt) after 131,072 samples, not one word sooner.
TEST_F(paula_test, a_length_of_zero_is_65536_words) {
    square(0x1000, 32, 4096); // 128 KB
    write(paula_reg_intena, paula_set_clear | paula_int_enable | 0x0080);
    channel(0, 0x1000, 0, 124, 64);
    write(paula_reg_dmacon, paula_set_clear | paula_dma_enable | 1);
    write(paula_reg_intreq, 0x0080);
    EXPECT_EQ(irq_.level, 0);
    const double reload_frames = 65536.0 * 2 * 124 * rate / 3546895.0; // 202,075.4
    mix(static_cast<int>(reload_frames) - 1);
    EXPECT_EQ(irq_.level, 0);
    mix(2);
    EXPECT_EQ(irq_.level, 4);
}

// Frames mixed in one call or one at a time are the same frames.
TEST_F(paula_test, output_does_not_depend_on_how_frames_are_split) {
    auto setup = [this] {
        for (int i = 0; i < 256; ++i) ram_[0x8000 + i] = static_cast<uint8_t>((i * 37) ^ (i >> 2));
        channel(0, 0x8000, 128, 181, 64);
        channel(1, 0x8010, 50, 254, 40);
        channel(2, 0x8020, 77, 127, 64);
        channel(3, 0x8030, 33, 1019, 20);
        write(paula_reg_dmacon, paula_set_clear | paula_dma_enable | 0xF);
    };
    setup();
    std::vector<int16_t> whole = mix(882 * 3);
    SetUp();
    setup();
    std::vector<int16_t> pieces;
    for (int i = 0; i < 882 * 3; ++i) {
        std::vector<int16_t> one = mix(1);
        pieces.insert(pieces.end(), one.begin(), one.end());
        if (i == 1000) write(paula_reg_aud0 + 8, 30);
    }
    SetUp();
    setup();
    std::vector<int16_t> again = mix(1001);
    write(paula_reg_aud0 + 8, 30);
    std::vector<int16_t> rest = mix(882 * 3 - 1001);
    again.insert(again.end(), rest.begin(), rest.end());
    EXPECT_EQ(pieces, again);
    EXPECT_NE(whole, again); // the volume change shows
}

// The high note of the measure: a 32-byte square at period 127.
TEST_F(paula_test, high_notes_do_not_alias) {
    square(0x1000, 32);
    channel(0, 0x1000, 16, 127, 64);
    write(paula_reg_dmacon, paula_set_clear | paula_dma_enable | 1);
    std::vector<double> left = dsp_side(mix(131072 + 4410), 0, 4410);
    double rejection = dsp_alias_rejection_db(left, rate, 3546895.0 / (127 * 32));
    RecordProperty("alias_rejection_db", std::to_string(rejection));
    printf("alias rejection at period 127: %.1f dB\n", rejection);
    EXPECT_GE(rejection, 75.0);

    // The measure itself: the same square sampled without band-limiting
    // aliases badly, and so does one with the A500 filter applied afterwards.
    const double f0 = 3546895.0 / (127 * 32);
    std::vector<double> naive(131072), filtered(131072);
    double y = 0;
    for (size_t i = 0; i < naive.size(); ++i) {
        double phase = std::fmod(static_cast<double>(i) * f0 / rate, 1.0);
        naive[i] = phase < 0.5 ? 8128.0 : -8192.0;
        y += paula_->filter_coefficient * (naive[i] - y);
        filtered[i] = y;
    }
    EXPECT_LT(dsp_alias_rejection_db(naive, rate, f0), 30.0);
    EXPECT_LT(dsp_alias_rejection_db(filtered, rate, f0), 40.0);
}

} // namespace
