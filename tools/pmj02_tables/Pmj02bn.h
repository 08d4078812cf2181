#pragma once
// Progressive multi-jittered (0,2) point sequences with blue-noise point
// selection (pmj02bn), after Christensen, Kensler and Kilpatrick,
// "Progressive Multi-Jittered Sample Sequences" (2018).
//
// Every aligned block of 2^m points of the sequence is a (0,m,2)-net: one
// point in each elementary interval of area 2^-m, for every shape
// 2^-p x 2^-(m-p). So every prefix of 4^j points is stratified in all splits
// of area 4^-j, and every prefix of 2 * 4^j points in all splits of area
// 2^-(2j+1), the two near-square ones included. The sequence is the Sobol
// (0,2)-sequence under nested uniform scrambling (which progressive
// multi-jittered (0,2) sampling matches in distribution), built point by
// point: each point's coarse square is fixed by the points before it, and
// within that square the candidate farthest (on the torus) from all earlier
// points is kept, which gives the sequence its blue-noise spectrum.

#include <cstdint>
#include <vector>

namespace orvane::tools {

struct Pmj02Point {
    uint32_t x, y; // fractions of 2^32
};

struct Pmj02Options {
    uint32_t log2_count = 16;  // 2^log2_count points, at most 2^16
    uint32_t candidates = 24;  // valid candidates weighed per point
    uint64_t seed = 1;
};

// The sequence; empty for a log2_count outside 1 .. 16.
std::vector<Pmj02Point> GeneratePmj02bn(const Pmj02Options &options);

} // namespace orvane::tools
