#pragma once
// The diagnostics posted since the last take, oldest first.

#include "USD_API.h"

#include <string>
#include <vector>

namespace usdtest {
USD_API std::vector<std::string> TakeCodingErrors();
USD_API std::vector<std::string> TakeRuntimeErrors();
USD_API std::vector<std::string> TakeWarnings();
} // namespace usdtest
