#include "RenderCore/Internal/Remote/RemoteLog.h"

#include "Internal/Logger.h"

namespace orvane::remote {

void remote_log(const std::string &message) { logger::message("[remote] {}", message); }

void remote_log_warning(const std::string &message) { logger::warning("[remote] {}", message); }

void remote_log_error(const std::string &message) { logger::error("[remote] {}", message); }

} // namespace orvane::remote
