#include "Internal/Utility/StringUtils.h"

#include <cstdint>

namespace orvane {

void TrimWhitespace(std::string &text) {
    constexpr const char *blanks = " \t\n\r\f\v";
    const auto last = text.find_last_not_of(blanks);
    if (last == std::string::npos) {
        text.clear();
        return;
    }
    text.erase(last + 1);
    text.erase(0, text.find_first_not_of(blanks));
}

} // namespace orvane

namespace orvane::utility {

namespace {

std::string ReplaceOncePerOccurrence(const std::string &text, const std::string &pattern,
                                     const std::string &replacement) {
    std::string result;
    result.reserve(text.size());
    size_t from = 0;
    for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, from)) {
        result.append(text, from, at - from);
        result += replacement;
        from = at + pattern.size();
    }
    result.append(text, from, std::string::npos);
    return result;
}

} // namespace

std::string Replace(const std::string &text, const std::string &pattern, const std::string &replacement) {
    if (pattern.empty()) return text;
    if (replacement.find(pattern) != std::string::npos) return ReplaceOncePerOccurrence(text, pattern, replacement);

    // Restarting from the front is the same as restarting just before the last
    // replacement: everything further left held no occurrence, so a new one can
    // only begin within pattern.size() - 1 characters before it.
    // A replacement at least as long as the pattern can keep re-forming it
    // ("ab" -> "bbaa" never ends); such runs are cut off by size and step
    // bounds far above what a finishing run reaches, and replaced in one pass
    // instead. A shorter replacement always finishes: every step shrinks the text.
    const bool canLoop = replacement.size() >= pattern.size();
    const uint64_t sizeBound = 64 * (uint64_t(text.size()) + replacement.size() + 1);
    const uint64_t stepBound = (uint64_t(text.size()) + 1) * (text.size() + 1) + 1024;
    uint64_t steps = 0;
    std::string result = text;
    for (size_t at = result.find(pattern); at != std::string::npos;) {
        result.replace(at, pattern.size(), replacement);
        if (canLoop && (result.size() > sizeBound || ++steps > stepBound))
            return ReplaceOncePerOccurrence(text, pattern, replacement);
        const size_t restart = at >= pattern.size() - 1 ? at - (pattern.size() - 1) : 0;
        at = result.find(pattern, restart);
    }
    return result;
}

void StringSplit(const std::string &text, const std::string &delimiter, std::vector<std::string> &tokens) {
    tokens.clear();
    if (text.empty() || delimiter.empty()) {
        tokens.push_back(text);
        return;
    }
    size_t from = 0;
    for (size_t at = text.find(delimiter); at != std::string::npos; at = text.find(delimiter, from)) {
        tokens.emplace_back(text, from, at - from);
        from = at + delimiter.size();
    }
    tokens.emplace_back(text, from, std::string::npos);
}

void StringTrim(std::string &text) {
    const auto last = text.find_last_not_of(' ');
    if (last == std::string::npos) {
        text.clear();
        return;
    }
    text.erase(last + 1);
    text.erase(0, text.find_first_not_of(' '));
}

} // namespace orvane::utility
