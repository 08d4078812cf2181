// The library's registry functions: the two shader-registry plug-in types,
// the discovery plug-in first, each with its factory, so that USD can create
// them when its shader registry is first used.
#include "HdOrvaneDiscoveryPlugin.h"
#include "HdOrvaneParserPlugin.h"

#include "tf/TfRegistryManager.h"
#include "tf/TfType.h"

#define TF_REGISTRY_LIBRARY_NAME "HdOrvane"

#ifdef ORVANE_HOUDINI_21
#define ORVANE_REGISTRY_BASE(kind) "Sdr" #kind "Plugin"
template <class T>
using HdOrvaneDiscoveryFactory = SdrDiscoveryPluginFactory<T>;
template <class T>
using HdOrvaneParserFactory = SdrParserPluginFactory<T>;
#else
#define ORVANE_REGISTRY_BASE(kind) "Ndr" #kind "Plugin"
template <class T>
using HdOrvaneDiscoveryFactory = NdrDiscoveryPluginFactory<T>;
template <class T>
using HdOrvaneParserFactory = NdrParserPluginFactory<T>;
#endif

TF_REGISTRY_FUNCTION(TfType) {
    TfType::Define("HdOrvaneDiscoveryPlugin", ORVANE_REGISTRY_BASE(Discovery))
        .SetFactory(std::make_shared<HdOrvaneDiscoveryFactory<HdOrvaneDiscoveryPlugin>>());
}

TF_REGISTRY_FUNCTION(TfType) {
    TfType::Define("HdOrvaneParserPlugin", ORVANE_REGISTRY_BASE(Parser))
        .SetFactory(std::make_shared<HdOrvaneParserFactory<HdOrvaneParserPlugin>>());
}
