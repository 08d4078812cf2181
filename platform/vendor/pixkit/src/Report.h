#pragma once
// Inside pixkit: recording failures and successes for LastError.

#include <string>

namespace orvane::image::detail {

// Records `message` as this thread's last error, hands it to the error handler
// and returns false, so failing paths read `return Fail(...)`.
bool Fail(const std::string &message);

// Clears this thread's last error; returns true.
bool Succeed();

} // namespace orvane::image::detail
