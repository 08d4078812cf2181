/*
 * Keeps the latest failure message per thread and passes it to one process-wide handler, which
 * prints to stderr until replaced; Succeed clears the message.
 */
#include "pixkit/Error.h"

#include "Report.h"

#include <atomic>
#include <cstdio>

namespace orvane::image {

namespace {

void WriteToStandardError(const char *message) { std::fprintf(stderr, "pixkit: %s\n", message); }

std::atomic<ErrorHandler> handler{&WriteToStandardError};
thread_local std::string lastError;

} // namespace

const std::string &LastError() { return lastError; }

ErrorHandler SetErrorHandler(ErrorHandler next) {
    // Null reinstalls the default, so Fail can call the handler unchecked.
    return handler.exchange(next ? next : &WriteToStandardError);
}

namespace detail {

bool Fail(const std::string &message) {
    lastError = message;
    handler.load()(lastError.c_str());
    return false;
}

bool Succeed() {
    lastError.clear();
    return true;
}

} // namespace detail

} // namespace orvane::image
