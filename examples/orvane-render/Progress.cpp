#include "Progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvane::examples {

std::string FormatProgress(uint32_t done, uint32_t total, double elapsedSeconds) {
    char line[160];
    if (done == 0) {
        std::snprintf(line, sizeof line, "samples %u/%u, elapsed %.1f s, remaining ?", done, total, elapsedSeconds);
    } else {
        const double remaining = elapsedSeconds / done * (total > done ? total - done : 0u);
        std::snprintf(line, sizeof line, "samples %u/%u, elapsed %.1f s, remaining %.1f s", done, total,
                      elapsedSeconds, remaining);
    }
    return line;
}

uint32_t NextSampleStep(uint32_t done, uint32_t total, double secondsPerSample, double stepSeconds) {
    if (done >= total) return 0;
    const uint32_t left = total - done;
    if (!(secondsPerSample > 0.0) || !std::isfinite(secondsPerSample)) return 1;
    const double wanted = std::floor(stepSeconds / secondsPerSample);
    if (!(wanted >= 1.0)) return 1;
    return wanted >= left ? left : static_cast<uint32_t>(wanted);
}

} // namespace orvane::examples
