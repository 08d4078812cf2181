#pragma once
// The parser plug-in base of the USD where the shader registry stands on its
// own: the registry asks ParseShaderNode; Parse remains for plug-ins written
// against the older base.

#include "USD_API.h"
#include "ndr/NdrNodeDiscoveryResult.h"
#include "sdr/SdrShaderNode.h"
#include "tf/TfType.h"

class USD_API SdrParserPlugin {
public:
    virtual ~SdrParserPlugin();
    // Null, unless a plug-in overrides it.
    virtual SdrShaderNodeUniquePtr Parse(const NdrNodeDiscoveryResult &discoveryResult);
    virtual const NdrTokenVec &GetDiscoveryTypes() const = 0;
    virtual const TfToken &GetSourceType() const = 0;
    // What Parse gives, unless a plug-in overrides it.
    virtual SdrShaderNodeUniquePtr ParseShaderNode(const NdrNodeDiscoveryResult &discoveryResult);
};

class USD_API SdrParserPluginFactoryBase : public TfType::FactoryBase {
public:
    virtual SdrParserPlugin *New() const = 0;
};

template <class T>
class SdrParserPluginFactory : public SdrParserPluginFactoryBase {
public:
    SdrParserPlugin *New() const override { return new T; }
};
