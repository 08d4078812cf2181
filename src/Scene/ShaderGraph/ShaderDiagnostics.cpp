/*
 * Stores each message and its kind at the same index of two lists, and decides from the stored
 * kinds whether to log.
 */
#include "Scene/ShaderGraph/ShaderDiagnostics.h"

#include "Internal/Logger.h"

#include <algorithm>

namespace orvane {

ShaderDiagnostics::ShaderDiagnostics(std::string name) : materialName{std::move(name)} {}

void ShaderDiagnostics::Report(Kind kind, const std::string &message) {
    // Counted before the push: afterwards the count is at least 1 and nothing would be logged.
    const bool first = Count(kind) == 0;
    messages.push_back(message);
    kinds.push_back(kind);
    if (!first) return;
    if (kind == Kind::UnresolvedLink || kind == Kind::IgnoredInput)
        logger::warning("material [{}]: {}", materialName, message);
    else logger::error("material [{}]: {}", materialName, message);
}

size_t ShaderDiagnostics::Count(Kind kind) const {
    return static_cast<size_t>(std::count(kinds.begin(), kinds.end(), kind));
}

} // namespace orvane
