#pragma once
// A command-line render of a statistical test on a seed of its own: the
// options with a "seed" setting of the running test's next seed
// (NextTestSeed), unless they set one already, so that the render repeats.

#include "RenderOptions.h"
#include "Support/TestSeeds.h"

#include <string>

namespace orvane::examples {

inline RenderOptions WithTestSeed(RenderOptions options) {
    for (const RenderOptions::Setting &s : options.settings)
        if (s.file.empty() && s.key == "seed") return options;
    options.settings.push_back({"", "seed", std::to_string(test::NextTestSeed())});
    return options;
}

} // namespace orvane::examples
