/*
 * Formats the progress text and writes it to a stream in one of two ways, redrawn in place on a
 * terminal or appended as lines to a log. Line joins the sample counts with the path rate, and
 * Update and Finish put the program's prefix before their text. NextSampleStep touches no reporter
 * state; the frame loop calls it to size each step from the time measured so far.
 */
#include "Progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <utility>

namespace orvane::examples {

std::string FormatProgress(uint32_t done, uint32_t total, double elapsedSeconds) {
    char line[160];
    if (done == 0) {
        std::snprintf(line, sizeof line, "samples %u/%u, elapsed %.1f s, remaining ?", done, total, elapsedSeconds);
    } else {
        // With 16 of 64 samples done in 4.0 s this gives 4.0 / 16 * 48 = 12.0 s. The counts are
        // unsigned, so the test keeps total - done from wrapping should done pass total.
        const double remaining = elapsedSeconds / done * (total > done ? total - done : 0u);
        std::snprintf(line, sizeof line, "samples %u/%u, elapsed %.1f s, remaining %.1f s", done, total,
                      elapsedSeconds, remaining);
    }
    return line;
}

std::string FormatPathRate(double pathsPerSecond) {
    if (!(pathsPerSecond > 0.0) || !std::isfinite(pathsPerSecond)) return "? paths/s";
    const char *units[] = {"", " k", " M", " G"};
    int unit = 0;
    while (pathsPerSecond >= 1000.0 && unit < 3) {
        pathsPerSecond /= 1000.0;
        ++unit;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.3g%s paths/s", pathsPerSecond, units[unit]);
    return text;
}

uint32_t NextSampleStep(uint32_t done, uint32_t total, double secondsPerSample, double stepSeconds) {
    if (done >= total) return 0;
    const uint32_t left = total - done;
    if (!(secondsPerSample > 0.0) || !std::isfinite(secondsPerSample)) return 1;
    const double wanted = std::floor(stepSeconds / secondsPerSample);
    if (!(wanted >= 1.0)) return 1;
    // At 0.3 s per sample and a 1 s step, floor(3.33) asks for 3. Comparing as doubles first keeps
    // a quotient too large for uint32_t out of the cast.
    return wanted >= left ? left : static_cast<uint32_t>(wanted);
}

ProgressReporter::ProgressReporter(std::ostream &out, std::string program, bool terminal, bool quiet, uint32_t total,
                                   double pathsPerSample)
    : out{out}, linePrefix{std::move(program) + ": "}, terminal{terminal}, quiet{quiet}, total{total},
      pathsPerSample{pathsPerSample} {}

std::string ProgressReporter::Line(uint32_t done, double elapsedSeconds) const {
    std::string line = FormatProgress(done, total, elapsedSeconds);
    if (done > 0) line += ", " + FormatPathRate(done * pathsPerSample / elapsedSeconds);
    return line;
}

void ProgressReporter::Update(uint32_t done, double elapsedSeconds) {
    if (quiet) return;
    if (terminal) {
        // Back to the line's start, the new text, the rest of the old erased.
        out << "\r" << linePrefix << Line(done, elapsedSeconds) << "\x1b[K" << std::flush;
        return;
    }
    // Of 64 samples, 12 give 120 / 64 = 1 and 13 give 2, which prints a new line. lastTenth starts
    // at -1, so tenth 0 is printed too.
    const int tenth = total == 0 ? 10 : static_cast<int>(uint64_t{done} * 10u / total);
    if (tenth == lastTenth) return;
    lastTenth = tenth;
    out << linePrefix << Line(done, elapsedSeconds) << std::endl;
}

void ProgressReporter::Abandon() {
    if (!quiet && terminal) out << "\r\x1b[K" << std::flush;
}

void ProgressReporter::Finish(uint32_t done, double elapsedSeconds) {
    if (quiet) return;
    if (terminal) out << "\r\x1b[K";
    char line[160];
    std::snprintf(line, sizeof line, "rendered %u samples in %.2f s, ", done, elapsedSeconds);
    out << linePrefix << line << FormatPathRate(done * pathsPerSample / elapsedSeconds) << std::endl;
}

} // namespace orvane::examples
