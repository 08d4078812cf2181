#pragma once
// Turns the discovery plug-in's entries (and any other result of the
// discovery types it claims, "mtlx" and "mdl") into shader nodes without
// properties: the registry then knows the identifier under its source type.

#ifdef ORVANE_HOUDINI_21
#include "sdr/SdrParserPlugin.h"
using HdOrvaneParserPluginBase = SdrParserPlugin;
#else
#include "ndr/NdrParserPlugin.h"
using HdOrvaneParserPluginBase = NdrParserPlugin;
#endif

class HdOrvaneParserPlugin : public HdOrvaneParserPluginBase {
public:
    ~HdOrvaneParserPlugin() override;
#ifndef ORVANE_HOUDINI_21
    NdrNodeUniquePtr Parse(const NdrNodeDiscoveryResult &discoveryResult) override;
#endif
    const NdrTokenVec &GetDiscoveryTypes() const override;
    const TfToken &GetSourceType() const override;
#ifdef ORVANE_HOUDINI_21
    SdrShaderNodeUniquePtr ParseShaderNode(const NdrNodeDiscoveryResult &discoveryResult) override;
#endif

    // A node of context "mtlx" carrying the result's identity and origin,
    // with "subIdentifier" set in its metadata; never null.
    static SdrShaderNodeUniquePtr EmptyNode(const NdrNodeDiscoveryResult &discoveryResult);
};
