#pragma once
// A renderer as Hydra finds it: created by type name, asked for delegates.

#include "hd/HdRenderDelegate.h"
#include "hf/HfPluginBase.h"

class USD_API HdRendererPlugin : public HfPluginBase {
public:
    ~HdRendererPlugin() override;
    virtual HdRenderDelegate *CreateRenderDelegate(const HdRenderSettingsMap &settings) = 0;
    virtual HdRenderDelegate *CreateRenderDelegate() = 0;
    virtual void DeleteRenderDelegate(HdRenderDelegate *delegate) = 0;
    virtual bool IsSupported(bool gpuEnabled) const = 0;
};
