#pragma once
// The remote render client's log lines. They go through the core's logger,
// so a host's log level applies to them as to every other core message;
// each text starts with "[remote] ":
//   info     the client's progress: nodes found, locked, the payloads sent
//   warning  what a user must know before trusting the run (a scene that
//            goes unencrypted to a node nobody listed)
//   error    failures

#include <string>

namespace orvane::remote {

void remote_log(const std::string &message);
void remote_log_warning(const std::string &message);
void remote_log_error(const std::string &message);

} // namespace orvane::remote
