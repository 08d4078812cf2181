#pragma once
// The known names a misspelt one was probably meant to be, for the "did you
// mean" of a refusal: the names within two edits of it (letters inserted,
// removed or changed; case ignored), or whose start is within one edit of
// the whole misspelt name when it has at least four letters ("lightSamplr"
// for "lightSamplerType"). Render settings and AOV names are refused with
// them.

#include <string>
#include <vector>

namespace orvane {

// At most `most` of `known`, nearest first (ties in the order of `known`);
// none when no name is near enough.
std::vector<std::string> NearestNames(const std::string &name, const std::vector<std::string> &known, size_t most);

// " (did you mean "a"?)", " (did you mean "a" or "b"?)", ...: the phrase a
// refusal appends for the nearest names; empty for none.
std::string DidYouMean(const std::vector<std::string> &nearest);

} // namespace orvane
