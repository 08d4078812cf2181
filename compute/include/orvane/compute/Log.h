#pragma once
// The kernel layer's own messages. The layer does not depend on the core's
// logger; the core's foundation installs a sink that forwards these to it at
// their levels, so the host's log level applies to them.

#include <functional>
#include <string_view>

namespace orvane::compute {

enum class LogLevel { debug, info, warning, error };
using LogSink = std::function<void(LogLevel, std::string_view)>;

// Replaces the sink (an empty function restores the default, which writes
// warnings and errors to standard error). Thread-safe.
void set_log_sink(LogSink sink);
void log(LogLevel level, std::string_view message);

// Violated preconditions of kernels and the runtime end the process with a
// message, as a device assertion would: through the sink as an error, or to
// standard error without one.
[[noreturn]] void fatal(std::string_view message);

} // namespace orvane::compute

#ifdef ORVANE_COMPUTE_CHECKS
#define ORVANE_COMPUTE_CHECK(cond, msg) \
    do { if (!(cond)) ::orvane::compute::fatal(msg); } while (false)
#else
#define ORVANE_COMPUTE_CHECK(cond, msg) do { } while (false)
#endif
