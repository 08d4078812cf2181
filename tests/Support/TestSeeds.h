#pragma once
// Seeds of the tests' random renders and draws. A test that bounds a
// statistic of random renders or draws takes seeds of its own, so that a
// failure repeats and a pass stays a pass: the render helpers give every
// render the seed of the running test's full name and the render's index
// (NextTestSeed) unless the test sets one, and the tests' own generators
// take fixed seeds through ShiftedSeed.
//
// ORVANE_TEST_SEED_OFFSET (scripts/seed-sweep.py sets it) moves every seed
// of both kinds to another set, independent of the first: the seed sweep
// runs a test over offsets 1..N to measure how often its bound fails by
// chance. Unset or 0: the seeds CI runs, and a hand-fixed seed is used as
// it stands.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>

namespace orvane::test {

// The sweep's offset; 0 when unset or not a number.
inline uint32_t SeedOffset() {
    const char *value = std::getenv("ORVANE_TEST_SEED_OFFSET");
    if (value == nullptr) return 0u;
    return static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
}

// A 32-bit finaliser (lowbias32; the core's IntegerHash.h, which the host
// plug-ins' tests cannot include): nearby inputs give unrelated outputs.
inline constexpr uint32_t MixSeed(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// A seed a test fixed by hand, moved by the sweep's offset: the seed itself
// at offset 0; else a seed far from it and from every other offset's (the
// "seed" setting takes 0 to 2^31 - 1), so that a series seed, seed + 1, ...
// of one offset shares no render with another's.
inline uint32_t ShiftedSeed(uint32_t seed, uint32_t offset = SeedOffset()) {
    if (offset == 0u) return seed;
    return MixSeed(MixSeed(seed) ^ MixSeed(offset * 0x9e3779b9u + 1u)) & 0x7fffffffu;
}

// The same for a generator's 64-bit seed: itself at offset 0.
inline uint64_t ShiftedSeed64(uint64_t seed, uint32_t offset = SeedOffset()) {
    if (offset == 0u) return seed;
    return (uint64_t{ShiftedSeed(static_cast<uint32_t>(seed >> 32), offset)} << 32) |
           ShiftedSeed(static_cast<uint32_t>(seed), offset ^ 0x5bd1e995u);
}

// The running test's full name ("Suite.Name", with its parameter's suffix);
// empty outside a test (a suite's set-up).
inline std::string CurrentTestName() {
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info == nullptr ? std::string{} : std::string{info->test_suite_name()} + "." + info->name();
}

// The seed of the index-th random render of the test `name`: its name's
// FNV-1a hash mixed with the index, moved by the sweep's offset.
inline uint32_t TestSeed(const std::string &name, uint32_t index, uint32_t offset = SeedOffset()) {
    uint32_t hash = 2166136261u;
    for (const char c : name) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    const uint32_t seed = MixSeed(hash ^ MixSeed(index + 0x632be5abu)) & 0x7fffffffu;
    return ShiftedSeed(seed, offset);
}

// The seed of the running test's next random render: TestSeed of its name
// and of the number of seeds it took before (counted from 0 at each test).
inline uint32_t NextTestSeed() {
    static std::mutex mutex;
    static std::string test;
    static uint32_t next = 0u;
    const std::string name = CurrentTestName();
    std::lock_guard lock{mutex};
    if (name != test) {
        test = name;
        next = 0u;
    }
    return TestSeed(name, next++);
}

} // namespace orvane::test
