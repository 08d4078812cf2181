#pragma once
// The line a statistical test prints for each bound it checks, its figure
// against the bound, which the seed sweep (scripts/seed-sweep.py) collects
// over many seeds:
//
//   statistic: <name> <figure>/<bound>
//
// The name is one word (spaces become underscores); the figure fails the
// test where it exceeds the bound. A test of many bounds (blocks and
// channels) reports the one nearest to failing (WorstBound); one reporting a
// ratio (a worst block "at 0.41 of its bound") gives bound 1.

#include <cmath>
#include <cstdio>
#include <string>

namespace orvane::test {

inline void ReportStatistic(std::string name, double figure, double bound) {
    for (char &c : name)
        if (c == ' ' || c == '\t' || c == '\n') c = '_';
    std::printf("statistic: %s %.6g/%.6g\n", name.c_str(), figure, bound);
    std::fflush(stdout);
}

// Of many figures each against its own bound, the one with the largest
// ratio of figure to bound (a zero bound counts a non-zero figure as
// infinitely far).
class WorstBound {
public:
    void Add(double figure, double bound) {
        const double ratio = bound > 0.0 ? figure / bound : (figure > 0.0 ? INFINITY : 0.0);
        if (!any || ratio > worstRatio || std::isnan(ratio)) {
            any = true;
            worstRatio = ratio;
            worstFigure = figure;
            worstBoundValue = bound;
        }
    }
    double Ratio() const { return worstRatio; }
    void Report(const std::string &name) const {
        if (any) ReportStatistic(name, worstFigure, worstBoundValue);
    }

private:
    bool any = false;
    double worstRatio = 0.0, worstFigure = 0.0, worstBoundValue = 0.0;
};

} // namespace orvane::test
