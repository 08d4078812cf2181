#pragma once
// The discovery plug-in base of the USD where the shader registry stands on
// its own: the registry asks DiscoverShaderNodes; DiscoverNodes remains for
// plug-ins written against the older base.

#include "USD_API.h"
#include "ndr/NdrNodeDiscoveryResult.h"
#include "sdr/SdrVersion.h"
#include "tf/TfType.h"

class SdrDiscoveryPluginContext {
public:
    virtual ~SdrDiscoveryPluginContext() = default;
};

class USD_API SdrDiscoveryPlugin {
public:
    using Context = SdrDiscoveryPluginContext;
    virtual ~SdrDiscoveryPlugin();
    // Nothing, unless a plug-in overrides it.
    virtual NdrNodeDiscoveryResultVec DiscoverNodes(const Context &context);
    virtual const NdrStringVec &GetSearchURIs() const = 0;
    // What DiscoverNodes gives, unless a plug-in overrides it.
    virtual NdrNodeDiscoveryResultVec DiscoverShaderNodes(const Context &context);
};

class USD_API SdrDiscoveryPluginFactoryBase : public TfType::FactoryBase {
public:
    virtual SdrDiscoveryPlugin *New() const = 0;
};

template <class T>
class SdrDiscoveryPluginFactory : public SdrDiscoveryPluginFactoryBase {
public:
    SdrDiscoveryPlugin *New() const override { return new T; }
};
