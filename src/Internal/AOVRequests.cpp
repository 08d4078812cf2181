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

// The AOVs the integrators and post-processes fill by name.
const AOVRequestName filledByName[] = {
    {"tangent", "the shading tangent at the first hit"},
    {"uv", "the texture coordinates (u, v, 0) at the first hit"},
    {"bary", "the barycentric coordinates of the first hit in its triangle"},
    {"rayDir", "the direction of the camera ray"},
    {"facing", "(1, 0, 0) where the first hit is a back face, else (0, 1, 0)"},
    {"roughness", "the specular roughness at the first hit"},
    {"diffuse_emission", "emission that paths reach through diffuse bounces"},
    {"specular_emission", "emission that paths reach through specular bounces"},
    {"caustics", "the caustics of the Markov-chain photon mappers (integrator 3)"},
    {"fog", "the fog of the setting \"fog\""},
    {"debugAdaptive", "the pass at which adaptive sampling found each pixel converged"},
    {"debug_N", "the H2D photon mapper's photons of light N (debugging)"},
};

// "debug_0", "debug_1", ...: the per-light form of filledByName's "debug_N".
bool IsPerLightDebug(const std::string &name) {
    constexpr std::string_view prefix = "debug_";
    return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
           std::all_of(name.begin() + long(prefix.size()), name.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

bool EndsWithSuffix(const std::string &s, const std::string &suffix) {
    return s.size() > suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool Listed(const std::vector<std::string> &list, const std::string &name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// A request taken apart: NAME, the statistic suffix, the "@" part.
struct RequestParts {
    std::string name, statistic, size;
};

RequestParts SplitRequest(const std::string &request) {
    RequestParts p;
    p.name = request;
    if (const size_t at = request.find('@'); at != std::string::npos) {
        p.name = request.substr(0, at);
        p.size = request.substr(at);
    }
    for (const char *suffix : {"_var", "_mse"})
        if (EndsWithSuffix(p.name, suffix)) {
            p.statistic = suffix;
            p.name.resize(p.name.size() - p.statistic.size());
        }
    return p;
}

// Why the request names no AOV; empty when it names one.
std::string RequestProblem(const std::string &request, const std::vector<std::string> &customAOVs,
                           const std::vector<std::string> &hostNames, const std::vector<std::string> &known) {
    if (Listed(hostNames, request)) return "";
    const RequestParts p = SplitRequest(request);
    const auto quoted = [](const std::string &s) { return "\"" + s + "\""; };
    if (!p.size.empty()) {
        uint32_t factor = 0;
        const char *first = p.size.data() + 1, *last = p.size.data() + p.size.size();
        const auto [end, ec] = std::from_chars(first, last, factor);
        if (first == last || ec != std::errc{} || end != last)
            return "AOV " + quoted(request) + ": \"@\" takes a whole number (the AOV's size in render sizes), not " +
                   quoted(p.size.substr(1));
        if (factor != 0 && p.statistic.empty() &&
            (ParseAOVType(p.name) == AOV_CRYPTO_PRIM || ParseAOVType(p.name) == AOV_CRYPTO_MAT))
            return "AOV " + quoted(request) + ": a cryptomatte AOV has the render's size, not one of its own";
    }
    if (Listed(known, p.name) || Listed(customAOVs, p.name) || IsPerLightDebug(p.name)) return "";
    for (const auto &[rule, display] : lpe_display_names)
        if (display == p.name && rule != display)
            return "AOV " + quoted(request) + ": " + quoted(display) + " is the name of the layer of the rule " +
                   quoted(rule) + "; ask for " + quoted(rule + p.statistic + p.size);
    std::string why;
    if (p.name.find('_') != std::string::npos) {
        why = AOVAccessor::RuleFormProblem(p.name);
        if (why.empty()) return ""; // a rule of the light-path grammar
    }
    std::vector<std::string> candidates = known;
    candidates.insert(candidates.end(), customAOVs.begin(), customAOVs.end());
    std::vector<std::string> nearest = NearestNames(p.name, candidates, 3);
    for (std::string &n : nearest) n += p.statistic + p.size;
    for (const std::string &n : NearestNames(request, hostNames, 3))
        if (nearest.size() < 3 && !Listed(nearest, n)) nearest.push_back(n);
    std::string message = "unknown AOV " + quoted(request) + DidYouMean(nearest);
    if (!why.empty()) message += ": neither an AOV of the renderer nor a light-path rule (" + why + ")";
    return message;
}

} // namespace

const std::vector<AOVRequestName> &AOVRequestNames() {
    static const std::vector<AOVRequestName> names = [] {
        std::vector<AOVRequestName> n{{"beauty", "the picture (always rendered)"}};
        for (const auto &[type, name] : aov_type_to_name) {
            const auto meaning = featureMeanings.find(type);
            n.push_back({name.c_str(), meaning != featureMeanings.end() ? meaning->second : ""});
        }
        // The rules' meanings name the layer each is written to.
        static std::vector<std::string> ruleTexts;
        for (const auto &[rule, display] : lpe_display_names) {
            if (rule == "beauty") continue;
            const auto meaning = ruleMeanings.find(rule);
            std::string text = meaning != ruleMeanings.end() ? meaning->second : "";
            if (display != rule) text += " (layer \"" + display + "\")";
            ruleTexts.push_back(std::move(text));
        }
        size_t k = 0;
        for (const auto &[rule, display] : lpe_display_names)
            if (rule != "beauty") n.push_back({rule.c_str(), ruleTexts[k++].c_str()});
        n.insert(n.end(), std::begin(filledByName), std::end(filledByName));
        return n;
    }();
    return names;
}

void CheckAOVRequests(const std::vector<std::string> &requests, const std::vector<std::string> &customAOVs,
                      const std::vector<std::string> &hostNames) {
    static const std::vector<std::string> known = [] {
        std::vector<std::string> names;
        for (const AOVRequestName &n : AOVRequestNames())
            if (std::string_view(n.name) != "debug_N") names.emplace_back(n.name); // a pattern, not a name
        return names;
    }();
    std::string problems;
    for (const std::string &request : requests) {
        const std::string problem = RequestProblem(request, customAOVs, hostNames, known);
        if (!problem.empty()) problems += (problems.empty() ? "" : "; ") + problem;
    }
    if (!problems.empty()) throw AOVRequestError(problems);
}

} // namespace orvane
