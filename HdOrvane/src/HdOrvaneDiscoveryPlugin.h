#pragma once
// Makes a fixed list of shader identifiers known to USD's shader registry,
// all under the source type "ks" that the render delegate lists among its
// shader source types: the renderer's own volume and AOV nodes and the
// foreign shaders the material translation understands. It reads no files
// and describes no parameters.

#ifdef ORVANE_HOUDINI_21
#include "sdr/SdrDiscoveryPlugin.h"
using HdOrvaneDiscoveryPluginBase = SdrDiscoveryPlugin;
#else
#include "ndr/NdrDiscoveryPlugin.h"
using HdOrvaneDiscoveryPluginBase = NdrDiscoveryPlugin;
#endif

#include <string>
#include <vector>

class HdOrvaneDiscoveryPlugin : public HdOrvaneDiscoveryPluginBase {
public:
    ~HdOrvaneDiscoveryPlugin() override;
#ifdef ORVANE_HOUDINI_21
    NdrNodeDiscoveryResultVec DiscoverShaderNodes(const Context &context) override;
#else
    NdrNodeDiscoveryResultVec DiscoverNodes(const Context &context) override;
#endif
    // Empty: the plug-in searches no locations.
    const NdrStringVec &GetSearchURIs() const override;

    // The published identifiers, in the order of the results.
    static const std::vector<std::string> &BuiltInIdentifiers();
    // One result per published identifier.
    static NdrNodeDiscoveryResultVec BuiltInResults();
};
