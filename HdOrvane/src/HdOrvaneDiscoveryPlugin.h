#pragma once
// Makes a fixed list of shader identifiers known to USD's shader registry,
// all under the source type "ks" that the render delegate lists among its
// shader source types: the renderer's own volume and AOV nodes and the
// foreign shaders the material translation understands. It reads no files
// and describes no parameters. It is a discovery plug-in of the registry's
// own kind: Sdr's where USD has them (Houdini 21.0), else Ndr's.

#ifdef ORVANE_SDR_PLUGINS
#include <pxr/usd/sdr/discoveryPlugin.h>
using HdOrvaneDiscoveryPluginBase = PXR_NS::SdrDiscoveryPlugin;
#else
#include <pxr/usd/ndr/discoveryPlugin.h>
using HdOrvaneDiscoveryPluginBase = PXR_NS::NdrDiscoveryPlugin;
#endif

#include <string>
#include <vector>

class HdOrvaneDiscoveryPlugin : public HdOrvaneDiscoveryPluginBase {
public:
    ~HdOrvaneDiscoveryPlugin() override;
#ifdef ORVANE_SDR_PLUGINS
    PXR_NS::SdrShaderNodeDiscoveryResultVec DiscoverShaderNodes(const Context &context) override;
#else
    PXR_NS::NdrNodeDiscoveryResultVec DiscoverNodes(const Context &context) override;
#endif
    // Empty: the plug-in searches no locations.
    const PXR_NS::NdrStringVec &GetSearchURIs() const override;

    // The published identifiers, in the order of the results.
    static const std::vector<std::string> &BuiltInIdentifiers();
    // One result per published identifier.
    static PXR_NS::NdrNodeDiscoveryResultVec BuiltInResults();
};
