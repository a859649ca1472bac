// What a fade to silence at the end of a sound must be, checked against the
// sound unfaded: the samples before it untouched, no sample louder than it
// was, a gain that only falls, in a straight line (half way down at the
// fade's middle), and silence at the last frame.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// Stereo samples, `fade` frames of fade at the end. Returns "" when `faded`
// is `original` so faded, or what is wrong with it.
inline std::string fade_fault(const std::vector<int16_t>& faded,
                              const std::vector<int16_t>& original, size_t fade) {
    if (faded.size() != original.size() || faded.size() % 2 != 0)
        return "sizes " + std::to_string(faded.size()) + " and " + std::to_string(original.size());
    const size_t frames = faded.size() / 2;
    if (fade == 0 || fade > frames) return "no fade of " + std::to_string(fade) + " frames";
    const size_t from = frames - fade;
    for (size_t i = 0; i < 2 * from; ++i)
        if (faded[i] != original[i])
            return "frame " + std::to_string(i / 2) + ", before the fade, differs";
    if (faded[faded.size() - 2] != 0 || faded.back() != 0) return "the last frame is not silent";
    for (size_t i = 2 * from; i < faded.size(); ++i)
        if (std::abs(faded[i]) > std::abs(original[i]))
            return "frame " + std::to_string(i / 2) + " is louder than it was";

    // The gain of each hundredth of the fade, as the faded level over the
    // level it had.
    const size_t block = fade / 100 > 0 ? fade / 100 : 1;
    std::vector<double> gains;
    for (size_t at = from; at + block <= frames; at += block) {
        double was = 0, is = 0;
        for (size_t i = 2 * at; i < 2 * (at + block); ++i) {
            was += std::abs(double(original[i]));
            is += std::abs(double(faded[i]));
        }
        gains.push_back(was > 0 ? is / was : -1);
    }
    double last = 2;
    for (size_t b = 0; b < gains.size(); ++b) {
        if (gains[b] < 0) continue; // silence in the original says nothing
        if (gains[b] > last + 0.005)
            return "the gain rises at block " + std::to_string(b) + " of the fade";
        last = gains[b];
    }
    if (gains.front() < 0.97) return "the fade starts at " + std::to_string(gains.front());
    const double middle = gains[gains.size() / 2];
    if (std::fabs(middle - 0.5) > 0.03) return "the fade's middle is at " + std::to_string(middle);
    if (gains.back() > 0.03) return "the fade ends at " + std::to_string(gains.back());
    return "";
}
