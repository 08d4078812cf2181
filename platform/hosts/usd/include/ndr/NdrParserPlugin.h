#pragma once
// The base of plug-ins that turn discovery results of the discovery types
// they claim into nodes, and the factory through which the registry creates
// them.

#include "USD_API.h"
#include "ndr/NdrNodeDiscoveryResult.h"
#include "sdr/SdrShaderNode.h"
#include "tf/TfType.h"

class USD_API NdrParserPlugin {
public:
    virtual ~NdrParserPlugin();
    // A new node owned by the caller; null when the result cannot be parsed.
    virtual NdrNodeUniquePtr Parse(const NdrNodeDiscoveryResult &discoveryResult) = 0;
    virtual const NdrTokenVec &GetDiscoveryTypes() const = 0;
    virtual const TfToken &GetSourceType() const = 0;
};

class USD_API NdrParserPluginFactoryBase : public TfType::FactoryBase {
public:
    virtual NdrParserPlugin *New() const = 0;
};

template <class T>
class NdrParserPluginFactory : public NdrParserPluginFactoryBase {
public:
    NdrParserPlugin *New() const override { return new T; }
};
