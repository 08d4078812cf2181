#pragma once
// Progress reporting of orvane-render: the text of a progress line, the size
// of the next step of the frame loop, and the reporter that shows the lines
// as a terminal user expects (one line redrawn in place) or as a log reader
// does (a line per tenth of the render).

#include <cstdint>
#include <iosfwd>
#include <string>

namespace orvane::examples {

// "samples 12/64, elapsed 3.2 s, remaining 11.2 s"; the remaining time is
// extrapolated from the time per sample so far ("remaining ?" before the
// first sample).
std::string FormatProgress(uint32_t done, uint32_t total, double elapsedSeconds);

// "1.23 M paths/s" (k, M, G steps); "? paths/s" when not measurable.
std::string FormatPathRate(double pathsPerSecond);

// Samples to ask for next so that a step takes about `stepSeconds`: at least
// 1, at most what is left; 1 while the time per sample is not known (0 or
// not finite).
uint32_t NextSampleStep(uint32_t done, uint32_t total, double secondsPerSample, double stepSeconds = 1.0);

class ProgressReporter {
public:
    // `program`: the name each line starts with ("orvane-render: ...").
    // `pathsPerSample`: paths one sample pass traces (the pixel count).
    ProgressReporter(std::ostream &out, std::string program, bool terminal, bool quiet, uint32_t total,
                     double pathsPerSample);
    // After each step: redraws the line on a terminal; elsewhere writes one
    // when the render has passed another tenth (and at the start).
    void Update(uint32_t done, double elapsedSeconds);
    // The closing line: samples, seconds and paths per second.
    void Finish(uint32_t done, double elapsedSeconds);
    // For a render that did not take place: no closing line, and on a
    // terminal the progress line erased, so that an error stands alone.
    void Abandon();

private:
    std::string Line(uint32_t done, double elapsedSeconds) const;

    std::ostream &out;
    std::string linePrefix; // "<program>: "
    bool terminal, quiet;
    uint32_t total;
    double pathsPerSample;
    int lastTenth = -1;
};

} // namespace orvane::examples
