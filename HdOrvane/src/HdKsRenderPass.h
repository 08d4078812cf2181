#pragma once
// The delegate's render pass: each execution hands a changed viewport size to
// the render thread, binds Hydra's AOVs to render buffers under the core's
// AOV names, and makes sure the render thread runs.

#include "hd/HdRenderPass.h"

#include <map>
#include <string>

class HdKsRenderPass : public HdRenderPass {
public:
    HdKsRenderPass(HdRenderIndex *index, const HdRprimCollection &collection) : HdRenderPass(index, collection) {}
    ~HdKsRenderPass() override;
    bool IsConverged() const override;

    // The core AOV name for a Hydra AOV name (the name itself when the table
    // has none).
    static std::string CoreAovName(const TfToken &hydraName);

protected:
    void _Execute(const HdRenderPassStateSharedPtr &state, const TfTokenVector &renderTags) override;
    void _MarkCollectionDirty() override {}
    void _Prepare(const TfTokenVector &) override {}
};
