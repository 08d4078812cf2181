#pragma once
// The core's one process-wide logger, "orv_console": a color console sink on
// standard output, level info, flushed after every message at info or above.
// The front ends below check the level before formatting, so a disabled
// message costs one comparison.

#include <spdlog/logger.h>

#include <utility>

namespace orvane::logger {

// The process-wide logger, created on the first call (thread-safe) and kept
// until the library is unloaded. It is not entered in spdlog's registry.
spdlog::logger &default_logger();

// Detail for whoever debugs the core; hidden at the default level.
template <typename... Args>
void debug(spdlog::format_string_t<Args...> fmt, Args &&...args) {
    default_logger().debug(fmt, std::forward<Args>(args)...);
}

template <typename... Args>
void message(spdlog::format_string_t<Args...> fmt, Args &&...args) {
    default_logger().info(fmt, std::forward<Args>(args)...);
}

template <typename... Args>
void warning(spdlog::format_string_t<Args...> fmt, Args &&...args) {
    default_logger().warn(fmt, std::forward<Args>(args)...);
}

template <typename... Args>
void error(spdlog::format_string_t<Args...> fmt, Args &&...args) {
    default_logger().error(fmt, std::forward<Args>(args)...);
}

// Host levels: 0 off, 1 critical, 2 error, 3 warning, 4 info, 5 debug,
// 6 trace; any other value means info.
spdlog::level::level_enum level_for_host_level(unsigned hostLevel) noexcept;
void set_log_level(unsigned hostLevel);

} // namespace orvane::logger
