#include "HdKsRendererPlugins.h"

#include "HdKsRenderDelegate.h"
#include "HdKsRuntime.h"

#include <pxr/imaging/hd/rendererPluginRegistry.h>

PXR_NAMESPACE_USING_DIRECTIVE

// The six renderer plug-ins as Hydra's registry defines them (each a type
// with the base HdRendererPlugin and a factory), in the order the library
// has always registered them; plugInfo.json beside the library names them.
TF_REGISTRY_FUNCTION(TfType) {
    HdRendererPluginRegistry::Define<HdKsPluginDX>();
    HdRendererPluginRegistry::Define<HdKsPluginVulkan>();
    HdRendererPluginRegistry::Define<HdKsPlugin>();
    HdRendererPluginRegistry::Define<HdKsCPUPlugin>();
    HdRendererPluginRegistry::Define<HdKsPreviewPlugin>();
    HdRendererPluginRegistry::Define<HdKsRemotePlugin>();
}

HdKsPluginBase::~HdKsPluginBase() { HdKsRuntime::PluginGone(); }

HdRenderDelegate *HdKsPluginBase::CreateRenderDelegate(const HdRenderSettingsMap &settings) {
    HdKsRuntime::MarkDelegateCreated();
    return new HdKsRenderDelegate(backend, settings, preview, remote);
}

HdRenderDelegate *HdKsPluginBase::CreateRenderDelegate() {
    HdKsRuntime::MarkDelegateCreated();
    return new HdKsRenderDelegate(backend, preview, remote);
}

// The delegate's own render state dies with it; no other delegate's is
// touched.
void HdKsPluginBase::DeleteRenderDelegate(HdRenderDelegate *delegate) { delete delegate; }
