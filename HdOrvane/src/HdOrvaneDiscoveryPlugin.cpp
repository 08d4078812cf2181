/*
 * Publishes a fixed list of shader identifiers as discovery results. BuiltInIdentifiers holds the
 * list, BuiltInResults makes one result of each entry, and the discovery override returns them
 * whatever the context. One build switch shortens the list, another picks the override's name and
 * result type.
 */
#include "HdOrvaneDiscoveryPlugin.h"

#include "HdOrvaneRegistryTokens.h"


PXR_NAMESPACE_USING_DIRECTIVE

HdOrvaneDiscoveryPlugin::~HdOrvaneDiscoveryPlugin() = default;

const std::vector<std::string> &HdOrvaneDiscoveryPlugin::BuiltInIdentifiers() {
    // The 21.0 registry knows "mdl:surface" and "ruv_volume" from elsewhere.
    static const std::vector<std::string> identifiers = {
        "arnold:standard_surface",
        "arnold:image",
        "arnold:flat",
        "arnold:range",
        "arnold:standard_volume",
        "orv:standard_volume",
        "orv:aovs",
        "arnold:aov_write_rgb",
        "ND_displacement_float",
        "ND_standard_surface_surfaceshader",
        "ND_surface",
        "dielectric_bsdf",
#ifndef ORVANE_HOUDINI_21
        "mdl:surface",
#endif
        "mtlx",
        "ruv_hair",
#ifndef ORVANE_HOUDINI_21
        "ruv_volume",
#endif
        "OmniPBR",
    };
    return identifiers;
}

NdrNodeDiscoveryResultVec HdOrvaneDiscoveryPlugin::BuiltInResults() {
    const HdOrvaneRegistryTokensType &tokens = HdOrvaneRegistryTokens();
    const std::string builtIn = "<built-in>";
    NdrNodeDiscoveryResultVec results;
    // The identifier serves as the name too, and the family stays empty. The discovery type "mtlx"
    // is one the parser plug-in claims, which is how these entries reach it; "ks" is the source
    // type they are registered under.
    for (const std::string &identifier : BuiltInIdentifiers())
        results.emplace_back(TfToken(identifier), NdrVersion(1, 0), identifier, TfToken(), tokens.mtlx, tokens.ks,
                             builtIn, builtIn);
    return results;
}

#ifdef ORVANE_SDR_PLUGINS
SdrShaderNodeDiscoveryResultVec HdOrvaneDiscoveryPlugin::DiscoverShaderNodes(const Context &) {
    return BuiltInResults();
}
#else
NdrNodeDiscoveryResultVec HdOrvaneDiscoveryPlugin::DiscoverNodes(const Context &) { return BuiltInResults(); }
#endif

const NdrStringVec &HdOrvaneDiscoveryPlugin::GetSearchURIs() const {
    static const NdrStringVec none;
    return none;
}
