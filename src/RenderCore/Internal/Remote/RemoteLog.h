#pragma once
// The remote render client's log lines. They go through the core's logger,
// so a host's log level applies to them as to every other core message;
// each text starts with "[remote] ":
//   info     the client's progress: nodes found, locked, the payloads sent
//   warning  what a user must know before trusting the run (a scene that
//            goes unencrypted to a node nobody listed)
//   error    failures, one line each
// Text that came from a node goes into a line only through QuoteNodeText.

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane::remote {

void remote_log(const std::string &message);
void remote_log_warning(const std::string &message);
void remote_log_error(const std::string &message);

// The most bytes of a node's text that a log line quotes.
inline constexpr size_t kQuotedNodeBytes = 120;

// `text` from a node in double quotes, as printable ASCII on one line: a
// quote mark and a backslash get a backslash before them, tab, line feed and
// carriage return are written \t, \n and \r, every other byte outside
// 0x20 to 0x7E as \xHH. Only the first kQuotedNodeBytes bytes are quoted;
// the quote of a longer text ends in "...": "render failed: xx...".
std::string QuoteNodeText(std::string_view text);

} // namespace orvane::remote
