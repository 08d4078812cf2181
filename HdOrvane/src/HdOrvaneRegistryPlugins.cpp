// The library's shader-registry plug-in types, the discovery plug-in first,
// each defined with its registry's base and factory (as USD's registration
// macros do), so that USD can create them when its shader registry is first
// used. plugInfo.json beside the library names them.
#include "HdOrvaneDiscoveryPlugin.h"
#include "HdOrvaneParserPlugin.h"

#include <pxr/base/tf/registryManager.h>
#include <pxr/base/tf/type.h>

PXR_NAMESPACE_USING_DIRECTIVE

#ifdef ORVANE_SDR_PLUGINS
template <class T>
using HdOrvaneDiscoveryFactory = SdrDiscoveryPluginFactory<T>;
template <class T>
using HdOrvaneParserFactory = SdrParserPluginFactory<T>;
#else
template <class T>
using HdOrvaneDiscoveryFactory = NdrDiscoveryPluginFactory<T>;
template <class T>
using HdOrvaneParserFactory = NdrParserPluginFactory<T>;
#endif

TF_REGISTRY_FUNCTION(TfType) {
    TfType::Define<HdOrvaneDiscoveryPlugin, TfType::Bases<HdOrvaneDiscoveryPluginBase>>()
        .SetFactory<HdOrvaneDiscoveryFactory<HdOrvaneDiscoveryPlugin>>();
}

TF_REGISTRY_FUNCTION(TfType) {
    TfType::Define<HdOrvaneParserPlugin, TfType::Bases<HdOrvaneParserPluginBase>>()
        .SetFactory<HdOrvaneParserFactory<HdOrvaneParserPlugin>>();
}
