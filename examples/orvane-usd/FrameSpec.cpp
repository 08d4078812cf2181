#include "FrameSpec.h"

#include "RenderOptions.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace orvane::examples {

namespace {

// A finite decimal number ("101", "-2.5", "1e2" is refused: frame numbers
// are written plainly) and the count of its decimals.
double ParseFrameNumber(std::string_view option, std::string_view text, std::string_view whole, int &decimals) {
    const auto bad = [&]() {
        return UsageError(std::string(option) + " expects " +
                          (option == "--frames" ? "A, A:B or A:BxS (frame numbers, S a positive step)"
                                                : "a frame number") +
                          ", not \"" + std::string(whole) + "\"");
    };
    if (text.empty() || text.find_first_not_of("+-.0123456789") != std::string_view::npos) throw bad();
    const std::string_view digits = text.front() == '+' ? text.substr(1) : text;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                           std::chars_format::fixed);
    if (ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) throw bad();
    const size_t point = digits.find('.');
    decimals = std::max(decimals, point == std::string_view::npos ? 0 : int(digits.size() - point - 1));
    return value;
}

} // namespace

FrameSpec ParseFrameSpec(std::string_view option, std::string_view text, bool range) {
    FrameSpec spec;
    if (!range) {
        spec.timeCodes.push_back(ParseFrameNumber(option, text, text, spec.decimals));
        return spec;
    }
    const size_t colon = text.find(':');
    const double start = ParseFrameNumber(option, text.substr(0, colon), text, spec.decimals);
    if (colon == std::string_view::npos) {
        spec.timeCodes.push_back(start);
        return spec;
    }
    const std::string_view rest = text.substr(colon + 1);
    const size_t x = rest.find('x');
    const double end = ParseFrameNumber(option, rest.substr(0, x), text, spec.decimals);
    const double step = x == std::string_view::npos ? 1.0 : ParseFrameNumber(option, rest.substr(x + 1), text, spec.decimals);
    if (end < start)
        throw UsageError(std::string(option) + ": the last frame comes before the first in \"" + std::string(text) + "\"");
    if (!(step > 0.0))
        throw UsageError(std::string(option) + ": the step must be positive in \"" + std::string(text) + "\"");
    // Frame i is start + i * step (not a running sum, which drifts); a last
    // frame within a millionth of a step of the end counts.
    const double count = std::floor((end - start) / step + 1e-6) + 1.0;
    if (count > double(kMaxFrames))
        throw UsageError(std::string(option) + " names more than " + std::to_string(kMaxFrames) + " frames: \"" +
                         std::string(text) + "\"");
    // Rounded to the decimals written, so that 0.1 steps meet samples
    // authored at 0.3 exactly rather than at 0.30000000000000004.
    const double scale = std::pow(10.0, spec.decimals);
    for (size_t i = 0; i < size_t(count); ++i) {
        const double frame = start + double(i) * step;
        const double rounded = std::round(frame * scale) / scale;
        spec.timeCodes.push_back(std::isfinite(rounded) && std::abs(frame * scale) < 0x1p52 ? rounded : frame);
    }
    return spec;
}

std::string FrameNumberText(double frame, int decimals) {
    char number[64];
    std::snprintf(number, sizeof number, "%.*f", decimals, frame == 0.0 ? 0.0 : frame);
    return number;
}

std::string FramePrefix(const std::string &prefix, double frame, int decimals) {
    // Four digits before the point, so that names of frames 1 to 9999 sort
    // in frame order; the sign takes a place of its own.
    const int width = 4 + (decimals > 0 ? decimals + 1 : 0) + (std::signbit(frame) && frame != 0.0 ? 1 : 0);
    char number[64];
    std::snprintf(number, sizeof number, "%0*.*f", width, decimals, frame == 0.0 ? 0.0 : frame);
    return prefix + "." + number;
}

} // namespace orvane::examples
