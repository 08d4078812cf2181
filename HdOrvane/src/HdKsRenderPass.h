#pragma once
// The delegate's render pass: each execution hands a changed film size (the
// framing's data window, else the viewport) and camera (the pass state's, as
// Hydra names it) to the render thread, binds Hydra's AOVs to render buffers
// under the core's AOV names, and makes sure the render thread runs.

#include <pxr/imaging/hd/renderPass.h>

#include <map>
#include <string>

class HdKsRenderPass : public PXR_NS::HdRenderPass {
public:
    HdKsRenderPass(PXR_NS::HdRenderIndex *index, const PXR_NS::HdRprimCollection &collection)
        : HdRenderPass(index, collection) {}
    ~HdKsRenderPass() override;
    bool IsConverged() const override;

    // The core AOV name for a Hydra AOV name (the name itself when the table
    // has none).
    static std::string CoreAovName(const PXR_NS::TfToken &hydraName);
    // Hydra's AOV names that the pass maps to core AOV names, with theirs.
    static const std::map<std::string, std::string> &HydraAovNames();

protected:
    void _Execute(const PXR_NS::HdRenderPassStateSharedPtr &state, const PXR_NS::TfTokenVector &renderTags) override;
};
