#pragma once
// Captures what the process-wide logger writes while it lives, one line per
// message formatted by `pattern` ("%v": the text alone).

#include "Internal/Logger.h"

#include <spdlog/sinks/ostream_sink.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

namespace orvane::test {

class LogCapture {
public:
    explicit LogCapture(const std::string &pattern = "%v")
        : sink(std::make_shared<spdlog::sinks::ostream_sink_mt>(out)) {
        sink->set_pattern(pattern);
        logger::default_logger().sinks().push_back(sink);
    }
    ~LogCapture() {
        auto &sinks = logger::default_logger().sinks();
        sinks.erase(std::find(sinks.begin(), sinks.end(), sink));
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    std::string Text() const { return out.str(); }
    void Clear() { out.str(""); }

private:
    std::ostringstream out;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink;
};

// Sets the process-wide logger's level while it lives, then restores it.
class LogLevelScope {
public:
    explicit LogLevelScope(spdlog::level::level_enum level) : previous(logger::default_logger().level()) {
        logger::default_logger().set_level(level);
    }
    ~LogLevelScope() { logger::default_logger().set_level(previous); }
    LogLevelScope(const LogLevelScope &) = delete;
    LogLevelScope &operator=(const LogLevelScope &) = delete;

private:
    spdlog::level::level_enum previous;
};

} // namespace orvane::test
