#include "RenderCore/Internal/Remote/RemoteLog.h"

#include "Internal/Logger.h"

namespace orvane::remote {

void remote_log(const std::string &message) { logger::message("[remote] {}", message); }

void remote_log_warning(const std::string &message) { logger::warning("[remote] {}", message); }

void remote_log_error(const std::string &message) { logger::error("[remote] {}", message); }

std::string QuoteNodeText(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    const std::string_view shown = text.substr(0, kQuotedNodeBytes);
    std::string quoted = "\"";
    for (const char c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') quoted.append(1, '\\').append(1, c);
        else if (c == '\t') quoted.append("\\t");
        else if (c == '\n') quoted.append("\\n");
        else if (c == '\r') quoted.append("\\r");
        else if (byte >= 0x20 && byte < 0x7F) quoted.push_back(c);
        else quoted.append("\\x").append(1, kHex[byte >> 4]).append(1, kHex[byte & 15]);
    }
    return quoted.append(shown.size() < text.size() ? "...\"" : "\"");
}

} // namespace orvane::remote
