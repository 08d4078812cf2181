#pragma once
// Turns the discovery plug-in's entries (and any other result of the
// discovery types it claims, "mtlx" and "mdl") into shader nodes without
// properties: the registry then knows the identifier under its source type.
// A parser plug-in of the registry's own kind: Sdr's where USD has them
// (Houdini 21.0), else Ndr's.

#include <pxr/usd/sdr/shaderNode.h>
#ifdef ORVANE_SDR_PLUGINS
#include <pxr/usd/sdr/parserPlugin.h>
using HdOrvaneParserPluginBase = PXR_NS::SdrParserPlugin;
#else
#include <pxr/usd/ndr/parserPlugin.h>
using HdOrvaneParserPluginBase = PXR_NS::NdrParserPlugin;
#endif

class HdOrvaneParserPlugin : public HdOrvaneParserPluginBase {
public:
    ~HdOrvaneParserPlugin() override;
#ifdef ORVANE_SDR_PLUGINS
    PXR_NS::SdrShaderNodeUniquePtr ParseShaderNode(const PXR_NS::SdrShaderNodeDiscoveryResult &discoveryResult) override;
#else
    PXR_NS::NdrNodeUniquePtr Parse(const PXR_NS::NdrNodeDiscoveryResult &discoveryResult) override;
#endif
    const PXR_NS::NdrTokenVec &GetDiscoveryTypes() const override;
    const PXR_NS::TfToken &GetSourceType() const override;

    // A node of context "mtlx" carrying the result's identity and origin,
    // with "subIdentifier" set in its metadata; never null.
    static PXR_NS::SdrShaderNodeUniquePtr EmptyNode(const PXR_NS::NdrNodeDiscoveryResult &discoveryResult);
};
