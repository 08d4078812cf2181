#pragma once
// The remote render client's own log lines, written to standard error (not
// to the core's logger), one line per message:
//   [hh:mm:ss.mmm] [remote] message
//   [hh:mm:ss.mmm] [remote][ERROR] message
// in local wall-clock time. Lines from the caller's and the heartbeat thread
// never mix, and a line is flushed as soon as it is written.

#include <ostream>
#include <string>

namespace orvane::remote {

void remote_log(const std::string &message);
void remote_log_error(const std::string &message);

// The "[hh:mm:ss.mmm] " prefix for a wall-clock reading given as seconds of
// the local day and milliseconds.
std::string FormatLogTime(int hours, int minutes, int seconds, int milliseconds);

// Sends the lines to `stream` instead of standard error (null: back to
// standard error); returns the previous target. For tests, which read the
// lines back.
std::ostream *SetRemoteLogStream(std::ostream *stream);

} // namespace orvane::remote
