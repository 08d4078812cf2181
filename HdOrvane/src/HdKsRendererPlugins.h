#pragma once
// The six renderer plug-ins: each fixes a core backend and a mode (normal,
// preview, remote) for the delegates it creates.

#include <pxr/imaging/hd/rendererPlugin.h>

#include <string>

// What the six share; the classes below differ only in their constants.
class HdKsPluginBase : public PXR_NS::HdRendererPlugin {
public:
    HdKsPluginBase(const char *backend, bool preview, bool remote) : backend(backend), preview(preview), remote(remote) {}
    ~HdKsPluginBase() override;
    PXR_NS::HdRenderDelegate *CreateRenderDelegate(const PXR_NS::HdRenderSettingsMap &settings) override;
    PXR_NS::HdRenderDelegate *CreateRenderDelegate() override;
    void DeleteRenderDelegate(PXR_NS::HdRenderDelegate *delegate) override;
    bool IsSupported(bool) const override { return true; }
    const std::string &Backend() const { return backend; }

private:
    std::string backend;
    bool preview;
    bool remote;
};

class HdKsPlugin : public HdKsPluginBase {
public:
    HdKsPlugin() : HdKsPluginBase("cuda", false, false) {}
};
class HdKsCPUPlugin : public HdKsPluginBase {
public:
    HdKsCPUPlugin() : HdKsPluginBase("fallback", false, false) {}
};
class HdKsPluginDX : public HdKsPluginBase {
public:
    HdKsPluginDX() : HdKsPluginBase("dx", false, false) {}
};
class HdKsPluginVulkan : public HdKsPluginBase {
public:
    HdKsPluginVulkan() : HdKsPluginBase("vk", false, false) {}
};
class HdKsPreviewPlugin : public HdKsPluginBase {
public:
    HdKsPreviewPlugin() : HdKsPluginBase("cuda", true, false) {}
};
class HdKsRemotePlugin : public HdKsPluginBase {
public:
    HdKsRemotePlugin() : HdKsPluginBase("cuda", false, true) {}
};
