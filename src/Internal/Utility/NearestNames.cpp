/*
 * Scores known names by edit distance to a misspelt one, ignoring case, keeps those within a
 * cutoff, sorts them by distance and words the result as a question.
 */
#include "Internal/Utility/NearestNames.h"

#include <algorithm>
#include <cctype>

namespace orvane {

namespace {

std::string LowerCase(const std::string &s) {
    std::string r = s;
    for (char &c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// Holds one row of the edit table at a time: until overwritten, row[j] is the previous row's
// value, and diagonal is that row's value one column to the left.
size_t Levenshtein(const std::string &a, const std::string &b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0u : 1u)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// Names farther than this are not offered.
constexpr size_t kFarthest = 2;

} // namespace

std::vector<std::string> NearestNames(const std::string &name, const std::vector<std::string> &known, size_t most) {
    const std::string lower = LowerCase(name);
    std::vector<std::pair<size_t, size_t>> near; // (distance, index into known)
    for (size_t k = 0; k < known.size(); ++k) {
        const std::string candidate = LowerCase(known[k]);
        size_t d = Levenshtein(lower, candidate);
        // "lightsamplr" is 5 edits from "lightsamplertype" but 1 from its first 11 letters; the
        // added 1 gives 2, still within kFarthest, and ranks an exact start behind an exact name.
        if (lower.size() >= 4 && candidate.size() > lower.size())
            d = std::min(d, Levenshtein(lower, candidate.substr(0, lower.size())) + 1);
        if (d <= kFarthest) near.emplace_back(d, k);
    }
    std::stable_sort(near.begin(), near.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<std::string> names;
    for (const auto &[d, k] : near) {
        if (names.size() == most) break;
        // Compares original spellings, so a repeated name takes one place while names differing
        // only in case both stay.
        if (std::find(names.begin(), names.end(), known[k]) == names.end()) names.push_back(known[k]);
    }
    return names;
}

std::string DidYouMean(const std::vector<std::string> &nearest) {
    if (nearest.empty()) return "";
    std::string text = " (did you mean ";
    for (size_t i = 0; i < nearest.size(); ++i) {
        // Three names join as "a", "b" or "c".
        if (i > 0) text += i + 1 == nearest.size() ? " or " : ", ";
        text += "\"" + nearest[i] + "\"";
    }
    return text + "?)";
}

} // namespace orvane
