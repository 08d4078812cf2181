/*
 * Decides whether requested AOV names can be served, and lists the names on offer with their
 * meanings. CheckAOVRequests hands each request to RequestProblem, which splits it with
 * SplitAOVRequest into source, statistic and size and tests the source against the known names,
 * the custom AOVs, the per-light names and the light-path grammar. The lists are built from the
 * tables on first use and then kept, so a first call during another file's static initialisation
 * could find those tables not yet built.
 */
#include "Internal/AOVRequests.h"

#include "Internal/AOVNames.h"
#include "Internal/AOVTables.h"
#include "Internal/Utility/AOVAccessor.h"
#include "Internal/Utility/NearestNames.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <map>
#include <string_view>

namespace orvane {

namespace {

// What a feature AOV holds, by type.
const std::map<FEATURE_AOV_TYPE, const char *> featureMeanings = {
    {AOV_NORMAL, "the shading normal at the first hit"},
    {AOV_ALBEDO, "the surface colour at the first hit"},
    {AOV_DEPTH, "the distance from the camera to the first hit"},
    {AOV_AO, "ambient occlusion at the first hit, within the setting \"aoDistance\""},
    {AOV_CRYPTO_PRIM, "cryptomatte of the objects (with three rank layers)"},
    {AOV_CRYPTO_MAT, "cryptomatte of the materials (with three rank layers)"},
    {AOV_CUSTOM_MASK, "the custom mask"},
    {AOV_MOTION_VECTOR, "the screen motion of the first hit over the shutter"},
    {AOV_BACKWARD_MOTION_VECTOR, "the reverse screen motion, at the pixel the first hit moves to"},
    {AOV_VOLUME_OPACITY, "the opacity of volumes"},
    {AOV_P, "the position of the first hit"},
    {AOV_DEBUG, "what a guided camera or photon mapper draws for debugging"},
};

// What the light of a built-in light-path rule is.
const std::map<std::string, const char *> ruleMeanings = {
    {"diffuse_d_*", "light of diffuse lobes straight from the lights"},
    {"specular_d_*", "light of specular lobes straight from the lights"},
    {"diffuse_i_*", "light of diffuse lobes after further bounces"},
    {"specular_i_*", "light of specular lobes after further bounces"},
    {"emission_*", "light that the surfaces hit emit"},
    {"volume_*", "light that volumes scatter"},
    {"transmission_*", "light through transmitting surfaces"},
    {"sss_*", "light of subsurface scattering"},
    {"background", "what camera rays see of the dome and the background"},
};

// The help text's name of the per-light AOVs ("debug_0", "debug_1", ...).
const std::string kPerLightDebugPattern = std::string(kPerLightDebugAOVPrefix) + "N";

// The AOVs the integrators and post-processes fill by name.
const AOVRequestName filledByName[] = {
    {kTangentAOV, "the shading tangent at the first hit"},
    {kUvAOV, "the texture coordinates (u, v, 0) at the first hit"},
    {kBarycentricAOV, "the barycentric coordinates of the first hit in its triangle"},
    {kRayDirectionAOV, "the direction of the camera ray"},
    {kFacingAOV, "(1, 0, 0) where the first hit is a back face, else (0, 1, 0)"},
    {kRoughnessAOV, "the specular roughness at the first hit"},
    {kDiffuseEmissionAOV, "emission that paths reach through diffuse bounces"},
    {kSpecularEmissionAOV, "emission that paths reach through specular bounces"},
    {kCausticsAOV, "the caustics of the Markov-chain photon mappers (integrator 3)"},
    {kFogAOV, "the fog of the setting \"fog\""},
    {kAdaptiveDebugAOV, "the pass at which adaptive sampling found each pixel converged"},
    {kPerLightDebugPattern, "the H2D photon mapper's photons of light N (debugging)"},
};

// The statistic suffixes, by AOVRequest::statistic.
const char *const kStatisticSuffixes[] = {"", "_var", "_mse"};

bool Listed(const std::vector<std::string> &list, const std::string &name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// Why the request names no AOV; empty when it names one.
std::string RequestProblem(const std::string &request, const std::vector<std::string> &customAOVs,
                           const std::vector<std::string> &hostNames, const std::vector<std::string> &known) {
    // Host names are compared whole, before any splitting, so one that contains "@" or ends in
    // "_var" is accepted as it stands.
    if (Listed(hostNames, request)) return "";
    const auto quoted = [](const std::string &s) { return "\"" + s + "\""; };
    const AOVRequest r = SplitAOVRequest(request);
    if (r.sized) {
        // A whole number, in full: the render core's table reads the start of
        // any text as one.
        uint32_t factor = 0;
        // The text must be consumed to its end: "2" passes, while "2x" stops early, "-1" does not
        // parse as unsigned and 4294967296 is out of range for 32 bits. An empty size fails too.
        const char *first = r.size.data(), *last = r.size.data() + r.size.size();
        const auto [end, ec] = std::from_chars(first, last, factor);
        if (first == last || ec != std::errc{} || end != last)
            return "AOV " + quoted(request) + ": \"@\" takes a whole number (the AOV's size in render sizes), not " +
                   quoted(r.size);
        if (const std::string problem = AOVRequestSizeProblem(r.base, factor); !problem.empty())
            return "AOV " + quoted(request) + ": " + problem;
    }
    // What was cut from the source, put back on every name suggested from it: "normal_var@2" has
    // the source "normal" and the suffix "_var@2".
    const std::string suffix = kStatisticSuffixes[r.statistic] + request.substr(r.base.size());
    if (Listed(known, r.source) || Listed(customAOVs, r.source) || IsPerLightDebugAOV(r.source)) return "";
    // A display name is no request, but it is a likely mistake, so the answer names the rule
    // instead: "diffuse direct_var" leads to "diffuse_d_*_var". Rules displayed under their own
    // name are skipped, since the known names already hold them.
    for (const auto &[rule, display] : lpe_display_names)
        if (display == r.source && rule != display)
            return "AOV " + quoted(request) + ": " + quoted(display) + " is the name of the layer of the rule " +
                   quoted(rule) + "; ask for " + quoted(rule + suffix);
    std::string why;
    // Only a source with an underscore is tried as a light-path rule. If its form is wrong, the
    // reason is kept and ends the message below; without an underscore the message gives
    // suggestions alone.
    if (r.source.find('_') != std::string::npos) {
        why = AOVAccessor::RuleFormProblem(r.source);
        if (why.empty()) return ""; // a rule of the light-path grammar
    }
    std::vector<std::string> candidates = known;
    candidates.insert(candidates.end(), customAOVs.begin(), customAOVs.end());
    std::vector<std::string> nearest = NearestNames(r.source, candidates, 3);
    for (std::string &n : nearest) n += suffix;
    // Host names are matched against the full request and get no suffix, because they are accepted
    // only whole. They fill the places left, up to three suggestions in all.
    for (const std::string &n : NearestNames(request, hostNames, 3))
        if (nearest.size() < 3 && !Listed(nearest, n)) nearest.push_back(n);
    std::string message = "unknown AOV " + quoted(request) + DidYouMean(nearest);
    if (!why.empty()) message += ": neither an AOV of the renderer nor a light-path rule (" + why + ")";
    return message;
}

} // namespace

AOVRequest SplitAOVRequest(const std::string &request) {
    AOVRequest r;
    const size_t at = request.find('@');
    r.base = request.substr(0, at);
    if (at != std::string::npos) {
        // Set even when nothing follows the "@", so that "normal@" is refused and not taken for
        // "normal". The first "@" splits: "normal@2@3" has the size "2@3", which is no whole
        // number.
        r.sized = true;
        r.size = request.substr(at + 1);
    }
    r.source = r.base;
    for (int32_t statistic : {1, 2}) {
        const std::string_view suffix = kStatisticSuffixes[statistic];
        // Both passes test the base, not the shortened source, so at most one suffix comes off:
        // "normal_var_mse" gives statistic 2 and the source "normal_var". The size test leaves a
        // bare "_var" as a name.
        if (r.base.size() > suffix.size() && r.base.ends_with(suffix)) {
            r.statistic = statistic;
            r.source.resize(r.base.size() - suffix.size());
        }
    }
    return r;
}

std::string AOVRequestSizeProblem(const std::string &base, uint32_t factor) {
    const FEATURE_AOV_TYPE type = ParseAOVType(base);
    // A factor of 0 passes for any AOV; "crypto_mat@2" is refused.
    if (factor == 0u || (type != AOV_CRYPTO_PRIM && type != AOV_CRYPTO_MAT)) return "";
    return "a cryptomatte AOV has the render's size, not one of its own";
}

const std::vector<AOVRequestName> &AOVRequestNames() {
    static const std::vector<AOVRequestName> names = [] {
        std::vector<AOVRequestName> n{{"beauty", "the picture (always rendered)"}};
        for (const auto &[type, name] : aov_type_to_name) {
            const auto meaning = featureMeanings.find(type);
            n.push_back({name, meaning != featureMeanings.end() ? meaning->second : ""});
        }
        // The rules' meanings name the layer each is written to.
        for (const auto &[rule, display] : lpe_display_names) {
            // The beauty entry already heads the list with its own text; without this it would
            // appear twice.
            if (rule == "beauty") continue;
            const auto meaning = ruleMeanings.find(rule);
            std::string text = meaning != ruleMeanings.end() ? meaning->second : "";
            if (display != rule) text += " (layer \"" + display + "\")";
            n.push_back({rule, std::move(text)});
        }
        n.insert(n.end(), std::begin(filledByName), std::end(filledByName));
        return n;
    }();
    return names;
}

void CheckAOVRequests(const std::vector<std::string> &requests, const std::vector<std::string> &customAOVs,
                      const std::vector<std::string> &hostNames) {
    // Left among the known names, the pattern "debug_N" would pass as a request and turn up as a
    // suggestion. Real per-light names such as "debug_0" are recognised by IsPerLightDebugAOV.
    static const std::vector<std::string> known = [] {
        std::vector<std::string> names;
        for (const AOVRequestName &n : AOVRequestNames())
            if (n.name != kPerLightDebugPattern) names.push_back(n.name); // a pattern, not a name
        return names;
    }();
    // Problems are gathered over the whole list before throwing, so one error reports every bad
    // request, joined by "; ". An empty list passes.
    std::string problems;
    for (const std::string &request : requests) {
        const std::string problem = RequestProblem(request, customAOVs, hostNames, known);
        if (!problem.empty()) problems += (problems.empty() ? "" : "; ") + problem;
    }
    if (!problems.empty()) throw AOVRequestError(problems);
}

} // namespace orvane
