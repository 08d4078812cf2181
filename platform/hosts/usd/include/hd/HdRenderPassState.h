/*
 * Carries the inputs of a draw from the host to HdRenderPass::Execute. Both setters replace the
 * whole value, and the getters return references into this object.
 */
#pragma once
// What a render pass draws with: the viewport and the AOV bindings.

#include "gf/GfVec4f.h"
#include "sdf/SdfPath.h"
#include "tf/TfToken.h"
#include "vt/VtValue.h"

#include <memory>
#include <vector>

class HdRenderBuffer;

struct HdRenderPassAovBinding {
    TfToken aovName;
    // Not owned; null until someone fills it in, so test it before drawing.
    HdRenderBuffer *renderBuffer = nullptr;
    SdfPath renderBufferId;
    VtValue clearValue;
    VtDictionary aovSettings;
};
using HdRenderPassAovBindingVector = std::vector<HdRenderPassAovBinding>;

class HdRenderPassState {
public:
    virtual ~HdRenderPassState() = default;
    // x, y, width, height.
    const GfVec4f &GetViewport() const { return viewport; }
    void SetViewport(const GfVec4f &value) { viewport = value; }
    const HdRenderPassAovBindingVector &GetAovBindings() const { return bindings; }
    // Taken by value and moved in; references to elements of the former list no longer hold.
    void SetAovBindings(HdRenderPassAovBindingVector value) { bindings = std::move(value); }

private:
    GfVec4f viewport{0.0f, 0.0f, 1.0f, 1.0f};
    HdRenderPassAovBindingVector bindings;
};
using HdRenderPassStateSharedPtr = std::shared_ptr<HdRenderPassState>;
