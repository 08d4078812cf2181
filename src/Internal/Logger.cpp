#include "Internal/Logger.h"

#include <orvane/compute/Log.h>

#include <spdlog/sinks/stdout_color_sinks.h>

#include <memory>
#include <string>

namespace orvane::logger {

spdlog::logger &default_logger() {
    // A function-local static gives the thread-safe one-time creation: callers
    // racing on the first message wait until the logger is complete.
    static const std::shared_ptr<spdlog::logger> instance = [] {
        auto sink = std::make_shared<spdlog::sinks::stdout_color_sink_mt>(spdlog::color_mode::automatic);
        auto created = std::make_shared<spdlog::logger>("orv_console", std::move(sink));
        created->flush_on(spdlog::level::info);
        created->set_level(spdlog::level::info);
        return created;
    }();
    return *instance;
}

spdlog::level::level_enum level_for_host_level(unsigned hostLevel) noexcept {
    switch (hostLevel) {
    case 0: return spdlog::level::off;
    case 1: return spdlog::level::critical;
    case 2: return spdlog::level::err;
    case 3: return spdlog::level::warn;
    case 5: return spdlog::level::debug;
    case 6: return spdlog::level::trace;
    default: return spdlog::level::info;
    }
}

void set_log_level(unsigned hostLevel) { default_logger().set_level(level_for_host_level(hostLevel)); }

namespace {
// The kernel layer has no logger of its own; route its messages here. The
// bridge only forwards, so the logger is still created by the first message
// and a program that never logs never creates it. The bridge is removed again
// when this library unloads, before the logger it forwards to is destroyed.
struct ComputeLogBridge {
    ComputeLogBridge() {
        compute::set_log_sink([](compute::LogLevel level, std::string_view text) {
            auto &log = default_logger();
            switch (level) {
            case compute::LogLevel::debug: log.debug("{}", text); break;
            case compute::LogLevel::info: log.info("{}", text); break;
            case compute::LogLevel::warning: log.warn("{}", text); break;
            case compute::LogLevel::error: log.error("{}", text); break;
            }
        });
    }
    ~ComputeLogBridge() { compute::set_log_sink({}); }
};
const ComputeLogBridge computeLogBridge;
} // namespace

} // namespace orvane::logger
