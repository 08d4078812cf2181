#pragma once
// The AOV names a host may ask a render for (RenderCore::SetAOVs), as text.
// Command lines go through here, so that a misspelt name is refused with the
// nearest names before anything renders, instead of becoming a layer that
// nothing fills.
//
// A request is NAME, or NAME_var / NAME_mse (the variance or the mean
// squared error of NAME), each optionally followed by "@N" (an AOV of N
// times the render size in each direction, N a whole number; 0 is the
// render size). NAME is one of:
// - a name of AOVRequestNames(): the beauty, the feature AOVs, the built-in
//   light-path rules and the AOVs the integrators and post-processes fill by
//   name;
// - any other light-path rule: COMPONENTS_DEPTH[_GROUP], COMPONENTS "*" or
//   component names joined by '+' ("diffuse", "specular", "transmission",
//   "sss", "emission", "volume"), DEPTH "*" (any), "i" (indirect) or any
//   other text (direct), GROUP "*" or a light group of the scene (which only
//   the render can check; it warns when no light belongs to it);
// - a custom AOV of the scene: a name the AOV graph of one of its materials
//   writes.
// A host may take names of its own besides (Hydra's names of the renderer's
// AOVs), as they stand.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvane {

struct AOVRequestName {
    std::string name;
    std::string meaning; // one line for help texts
};

// The names above, in the order of a help text.
const std::vector<AOVRequestName> &AOVRequestNames();

// The refusal of AOV requests; what() names each and says why.
class AOVRequestError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// One request taken apart, as the render core's AOV table registers it.
struct AOVRequest {
    std::string base;      // the request without its "@" part
    std::string source;    // `base` without the statistic's suffix: the AOV the statistic is of
    int32_t statistic = 0; // 0 none, 1 "_var" (variance), 2 "_mse" (mean squared error)
    bool sized = false;    // the request has an "@" part
    std::string size;      // the text after its "@" (N: an AOV of N times the render size; 0 the render size)
};
AOVRequest SplitAOVRequest(const std::string &request);

// Why an AOV of that base name (AOVRequest::base) cannot have a size of
// `factor` times the render's, after the request's name in a refusal; empty
// when it can. A cryptomatte AOV has the render's size (its rank layers are
// normalized by the render size's pixel weights).
std::string AOVRequestSizeProblem(const std::string &base, uint32_t factor);

// Throws AOVRequestError naming every request of the list that is none of
// the above, with the nearest names it could have meant: a name unknown to
// the renderer, the scene (`customAOVs`) and the host (`hostNames`), a rule
// whose components are no light-path components, an "@" not followed by a
// whole number, a cryptomatte AOV at a size of its own (its rank layers are
// normalized by the render size's pixel weights), and a display name of a
// built-in rule ("diffuse direct", the name its EXR layer shows; the message
// names the rule to ask for).
void CheckAOVRequests(const std::vector<std::string> &requests, const std::vector<std::string> &customAOVs = {},
                      const std::vector<std::string> &hostNames = {});

} // namespace orvane
