#pragma once
// The frames orvane-usd renders: the values of --frame N and --frames
// A:B[xS] (every time code from A to B, S apart, S 1 when left out), and
// the frame number each output file carries in its name.

#include <string>
#include <string_view>
#include <vector>

namespace orvane::examples {

struct FrameSpec {
    // The stage time codes rendered, in order; empty: the host's default
    // (the stage's start time code, written without a frame number).
    std::vector<double> timeCodes;
    // Decimals a file name shows of each frame number: as many as the
    // numbers of the option carry ("1:2x0.25" gives 2), 0 for whole frames.
    int decimals = 0;
};

inline constexpr size_t kMaxFrames = 100000;

// Parses the value of --frames (A, or A:B, or A:BxS) or, when `range` is
// false, of --frame (one number). Throws UsageError naming `option` for a
// value that is not such a number or range, an end before the start, a
// step that is not positive, or more than kMaxFrames frames.
FrameSpec ParseFrameSpec(std::string_view option, std::string_view text, bool range);

// The frame number as messages show it, with `decimals` decimals.
std::string FrameNumberText(double frame, int decimals);

// "<prefix>.0101" for frame 101; at least four digits before the point
// (after a minus sign), `decimals` after it ("<prefix>.0001.50").
std::string FramePrefix(const std::string &prefix, double frame, int decimals);

} // namespace orvane::examples
