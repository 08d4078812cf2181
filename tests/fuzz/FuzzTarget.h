#pragma once
// One fuzz target per input boundary of the core. A target defines FuzzOne,
// which hands one input to the reader behind the boundary the way the system
// hands it real data, checks what the reader promises (a refused input
// leaves earlier state alone, an accepted one is whole), and tells whether
// the reader accepted the input.
//
// Each target is built twice: against libFuzzer (FuzzEntry.cpp, the
// sanitizer build only; scripts/fuzz.sh runs them) and against the replay
// driver (FuzzReplay.cpp, every build), which the ordinary suite runs over
// the target's seeds in tests/fuzz/seeds/<target>/ (every one must be
// accepted) and over the inputs that once broke it
// (tests/fuzz/regressions/<target>/).
//
// A broken promise is reported with FUZZ_CHECK, which aborts: libFuzzer then
// keeps the input, and the replay driver fails its test.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace orvane::fuzz {

// True when the reader accepted the input as a whole, valid one.
bool FuzzOne(const uint8_t *data, size_t size);

// Called once before the first input: silences the logger (every refused
// input would log a line) and makes a private folder for input files.
void Initialize();

// A private folder of this process for the files that readers must open by
// path; removed at exit.
const std::string &WorkFolder();

// Writes the input to `name` in the work folder and returns the path.
std::string WriteInputFile(const std::string &name, const uint8_t *data, size_t size);

[[noreturn]] inline void CheckFailed(const char *condition, const char *file, int line) {
    std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", condition, file, line);
    std::abort();
}

} // namespace orvane::fuzz

#define FUZZ_CHECK(condition) \
    ((condition) ? (void)0 : ::orvane::fuzz::CheckFailed(#condition, __FILE__, __LINE__))
