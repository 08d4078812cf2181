#pragma once
// The base of plug-ins that tell the shader registry which node definitions
// exist, and the factory through which the registry creates them.

#include "USD_API.h"
#include "ndr/NdrNodeDiscoveryResult.h"
#include "tf/TfType.h"

class NdrDiscoveryPluginContext {
public:
    virtual ~NdrDiscoveryPluginContext() = default;
};

class USD_API NdrDiscoveryPlugin {
public:
    using Context = NdrDiscoveryPluginContext;
    virtual ~NdrDiscoveryPlugin();
    virtual NdrNodeDiscoveryResultVec DiscoverNodes(const Context &context) = 0;
    virtual const NdrStringVec &GetSearchURIs() const = 0;
};

class USD_API NdrDiscoveryPluginFactoryBase : public TfType::FactoryBase {
public:
    virtual NdrDiscoveryPlugin *New() const = 0;
};

template <class T>
class NdrDiscoveryPluginFactory : public NdrDiscoveryPluginFactoryBase {
public:
    NdrDiscoveryPlugin *New() const override { return new T; }
};
