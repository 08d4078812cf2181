// The fake's diagnostics: every posted message is recorded for the tests and
// echoed to standard error, as USD's default handler prints them.
#include "UsdDiagnostics.h"
#include "tf/TfDiagnostic.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {
// One mutex guards all three lists, since messages may be posted from the worker threads of a
// sync.
std::mutex diagnosticsMutex;
std::vector<std::string> codingErrors, runtimeErrors, warnings;

void Post(std::vector<std::string> &list, const char *kind, const std::string &message) {
    std::fprintf(stderr, "%s: %s\n", kind, message.c_str());
    std::lock_guard<std::mutex> lock(diagnosticsMutex);
    list.push_back(message);
}
// Swapping with an empty list hands each message out once and leaves the list ready for the next
// check.
std::vector<std::string> Take(std::vector<std::string> &list) {
    std::lock_guard<std::mutex> lock(diagnosticsMutex);
    std::vector<std::string> out;
    out.swap(list);
    return out;
}
} // namespace

void TfPostCodingError(const std::string &message) { Post(codingErrors, "Coding Error", message); }
void TfPostRuntimeError(const std::string &message) { Post(runtimeErrors, "Runtime Error", message); }
void TfPostWarning(const std::string &message) { Post(warnings, "Warning", message); }

std::string TfStringPrintf(const char *format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring pass uses up the argument list it is given, so it gets a copy and the writing
    // pass keeps the original.
    va_copy(copy, args);
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(size > 0 ? static_cast<size_t>(size) : 0u, '\0');
    // The extra 1 makes room for the terminator: "%d" with 42 measures 2, and the second pass may
    // write 3 bytes. A size of zero or a negative error result skips this and answers an empty
    // string.
    if (size > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return text;
}

namespace usdtest {
std::vector<std::string> TakeCodingErrors() { return Take(codingErrors); }
std::vector<std::string> TakeRuntimeErrors() { return Take(runtimeErrors); }
std::vector<std::string> TakeWarnings() { return Take(warnings); }
} // namespace usdtest
