// The 68000 fixtures, assembled at build time (fixtures/*.s).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Declares the fixtures as byte arrays with separate sizes, which FIXTURE copies into vectors a
// test can own, and packs the tone fixture's D0.
extern const uint8_t fixture_tone[];
extern const size_t fixture_tone_size;
extern const uint8_t fixture_counter[];
extern const size_t fixture_counter_size;
extern const uint8_t fixture_registers[];
extern const size_t fixture_registers_size;
extern const uint8_t fixture_faults[];
extern const size_t fixture_faults_size;
extern const uint8_t fixture_interrupt[];
extern const size_t fixture_interrupt_size;
extern const uint8_t fixture_hardware[];
extern const size_t fixture_hardware_size;

#define FIXTURE(name) std::vector<uint8_t>(fixture_##name, fixture_##name + fixture_##name##_size)

// D0 for the tone fixture.
constexpr uint32_t tone_d0(uint16_t period, unsigned channels, unsigned volume) {
    // The masks keep each field in its own bits: tone_d0(428, 1, 64) gives 0x400101AC.
    return period | (channels & 15u) << 16 | (volume & 0x7Fu) << 24;
}
