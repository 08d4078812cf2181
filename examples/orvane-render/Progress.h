#pragma once
// Progress reporting of orvane-render: the line printed after each step of
// the frame loop and the size of the next step.

#include <cstdint>
#include <string>

namespace orvane::examples {

// "samples 12/64, elapsed 3.2 s, remaining 11.2 s"; the remaining time is
// extrapolated from the time per sample so far ("remaining ?" before the
// first sample).
std::string FormatProgress(uint32_t done, uint32_t total, double elapsedSeconds);

// Samples to ask for next so that a step takes about `stepSeconds`: at least
// 1, at most what is left; 1 while the time per sample is not known (0 or
// not finite).
uint32_t NextSampleStep(uint32_t done, uint32_t total, double secondsPerSample, double stepSeconds = 1.0);

} // namespace orvane::examples
