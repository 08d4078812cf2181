#include <orvane/compute/Log.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace orvane::compute {
namespace {
std::mutex &sink_mutex() {
    static std::mutex m;
    return m;
}
LogSink &sink() {
    static LogSink s;
    return s;
}
} // namespace

void set_log_sink(LogSink s) {
    std::lock_guard lock{sink_mutex()};
    sink() = std::move(s);
}

void log(LogLevel level, std::string_view message) {
    std::lock_guard lock{sink_mutex()};
    if (sink()) {
        sink()(level, message);
        return;
    }
    if (level == LogLevel::warning || level == LogLevel::error)
        std::fprintf(stderr, "[compute] %s: %.*s\n", level == LogLevel::error ? "error" : "warning",
                     static_cast<int>(message.size()), message.data());
}

void fatal(std::string_view message) {
    {
        // The installed sink (the core's logger) gets it as an error, so a
        // host sees it where it sees every other message; without one it goes
        // to standard error.
        std::lock_guard lock{sink_mutex()};
        if (sink()) {
            sink()(LogLevel::error, "fatal: " + std::string{message});
        } else {
            std::fprintf(stderr, "[compute] fatal: %.*s\n", static_cast<int>(message.size()), message.data());
            std::fflush(stderr);
        }
    }
    std::abort();
}

} // namespace orvane::compute
