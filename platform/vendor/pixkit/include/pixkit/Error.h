#pragma once
// How pixkit reports failures. Every function returns false on failure and
// leaves a message saying what failed and why (the path, the library's own
// reason); the message is kept per thread and handed to the error handler,
// which by default writes "pixkit: <message>" to standard error. A host that
// has a logger of its own installs a handler that forwards to it.

#include "pixkit/Export.h"

#include <string>

namespace orvane::image {

using ErrorHandler = void (*)(const char *message);

// The message of this thread's last failure; empty after a call that succeeded.
PIXKIT_API const std::string &LastError();

// Installs a handler (null restores the default) and returns the previous one.
PIXKIT_API ErrorHandler SetErrorHandler(ErrorHandler handler);

} // namespace orvane::image
