#include "RenderCore/Internal/Remote/RemoteLog.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <mutex>

namespace orvane::remote {

namespace {

std::mutex &LogMutex() {
    static std::mutex mutex;
    return mutex;
}

std::ostream *&LogTarget() {
    static std::ostream *target = nullptr;
    return target;
}

// The seconds and the milliseconds come from one clock reading, so a line
// never shows the seconds of one instant with the milliseconds of another.
std::string TimePrefix() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    return FormatLogTime(local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms < 0 ? ms + 1000 : ms));
}

void Write(const char *tag, const std::string &message) {
    const std::string line = TimePrefix() + tag + message;
    std::lock_guard lock{LogMutex()};
    std::ostream &out = LogTarget() ? *LogTarget() : std::cerr;
    out << line << std::endl;
}

} // namespace

std::string FormatLogTime(int hours, int minutes, int seconds, int milliseconds) {
    char text[32];
    std::snprintf(text, sizeof text, "[%02d:%02d:%02d.%03d] ", hours, minutes, seconds, milliseconds);
    return text;
}

void remote_log(const std::string &message) { Write("[remote] ", message); }

void remote_log_error(const std::string &message) { Write("[remote][ERROR] ", message); }

std::ostream *SetRemoteLogStream(std::ostream *stream) {
    std::lock_guard lock{LogMutex()};
    std::ostream *previous = LogTarget();
    LogTarget() = stream;
    return previous;
}

} // namespace orvane::remote
