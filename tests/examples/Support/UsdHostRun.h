#pragma once
// orvane-usd run in the test's own process, as its main runs it: the
// arguments after the program's name, the exit status, and what it printed
// on its standard error.

#include "UsdRenderJob.h"

#include <sstream>
#include <string>
#include <vector>

namespace orvane::examples {

inline int RunUsdHost(const std::vector<std::string> &args, std::string &errors) {
    std::vector<const char *> argv{"orvane-usd"};
    for (const std::string &a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    const int status = UsdRenderMain(int(argv.size()), argv.data(), out, err);
    errors = err.str();
    return status;
}

} // namespace orvane::examples
