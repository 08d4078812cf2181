#include "HdKsRendererPlugins.h"

#include "HdKsRenderDelegate.h"
#include "HdKsRenderState.h"
#include "HdKsRuntime.h"

#include "tf/TfType.h"

namespace {
// The library's type registrations, when it is loaded.
const bool registered = [] {
    TfType::Define<HdKsPluginDX, HdRendererPlugin>("HdKsPluginDX", "HdRendererPlugin");
    TfType::Define<HdKsPluginVulkan, HdRendererPlugin>("HdKsPluginVulkan", "HdRendererPlugin");
    TfType::Define<HdKsPlugin, HdRendererPlugin>("HdKsPlugin", "HdRendererPlugin");
    TfType::Define<HdKsCPUPlugin, HdRendererPlugin>("HdKsCPUPlugin", "HdRendererPlugin");
    TfType::Define<HdKsPreviewPlugin, HdRendererPlugin>("HdKsPreviewPlugin", "HdRendererPlugin");
    TfType::Define<HdKsRemotePlugin, HdRendererPlugin>("HdKsRemotePlugin", "HdRendererPlugin");
    return true;
}();
} // namespace

HdKsPluginBase::~HdKsPluginBase() { HdKsRuntime::PluginGone(); }

HdRenderDelegate *HdKsPluginBase::CreateRenderDelegate(const HdRenderSettingsMap &settings) {
    HdKsRuntime::MarkDelegateCreated();
    return new HdKsRenderDelegate(backend, settings, preview, remote);
}

HdRenderDelegate *HdKsPluginBase::CreateRenderDelegate() {
    HdKsRuntime::MarkDelegateCreated();
    return new HdKsRenderDelegate(backend, preview, remote);
}

void HdKsPluginBase::DeleteRenderDelegate(HdRenderDelegate *delegate) {
    // The delegate goes first (its render thread stops and it lets go of the
    // render state); the state is then freed when no other delegate holds it.
    delete delegate;
    HdKsRenderState::Destroy();
}
