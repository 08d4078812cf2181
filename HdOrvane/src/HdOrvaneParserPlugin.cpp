/*
 * Builds a property-less shader node from a discovery result. Whichever parse override the build
 * selects goes straight to EmptyNode, and no source is opened.
 */
#include "HdOrvaneParserPlugin.h"

#include "HdOrvaneRegistryTokens.h"

PXR_NAMESPACE_USING_DIRECTIVE

HdOrvaneParserPlugin::~HdOrvaneParserPlugin() = default;

SdrShaderNodeUniquePtr HdOrvaneParserPlugin::EmptyNode(const NdrNodeDiscoveryResult &result) {
    const HdOrvaneRegistryTokensType &tokens = HdOrvaneRegistryTokens();
    // A copy, as the result is const; an existing "subIdentifier" entry is overwritten.
    NdrTokenMap metadata = result.metadata;
    metadata[tokens.subIdentifier] = result.subIdentifier.GetString();
    return std::make_unique<SdrShaderNode>(result.identifier, result.version, result.name, result.family,
                                           tokens.mtlx, result.sourceType, result.uri, result.resolvedUri,
                                           NdrPropertyUniquePtrVec(), metadata, std::string());
}

#ifdef ORVANE_SDR_PLUGINS
SdrShaderNodeUniquePtr HdOrvaneParserPlugin::ParseShaderNode(const SdrShaderNodeDiscoveryResult &result) {
    return EmptyNode(result);
}
#else
NdrNodeUniquePtr HdOrvaneParserPlugin::Parse(const NdrNodeDiscoveryResult &result) { return EmptyNode(result); }
#endif

// The list has to contain the type the discovery plug-in gives its results, "mtlx", or the
// registry would not bring them to this parser.
const NdrTokenVec &HdOrvaneParserPlugin::GetDiscoveryTypes() const {
    static const NdrTokenVec types = {HdOrvaneRegistryTokens().mtlx, HdOrvaneRegistryTokens().mdl};
    return types;
}

const TfToken &HdOrvaneParserPlugin::GetSourceType() const { return HdOrvaneRegistryTokens().ks; }
