/*
 * Frames one draw of a collection: callers use the public Execute, which forwards the pass state
 * and render tags to the _Execute a renderer must supply.
 */
#pragma once
#include "USD_API.h"
#include "hd/HdRenderPassState.h"
#include "hd/HdRprimCollection.h"

#include <memory>

class HdRenderIndex;

class USD_API HdRenderPass {
public:
    HdRenderPass(HdRenderIndex *index, const HdRprimCollection &collection) : index(index), collection(collection) {}
    virtual ~HdRenderPass();
    HdRenderIndex *GetRenderIndex() const { return index; }
    const HdRprimCollection &GetRprimCollection() const { return collection; }
    void Execute(const HdRenderPassStateSharedPtr &state, const TfTokenVector &renderTags) {
        _Execute(state, renderTags);
    }
    /* Says the image is finished after one Execute; a pass that refines over several calls has to
       override it. */
    virtual bool IsConverged() const { return true; }

protected:
    virtual void _Execute(const HdRenderPassStateSharedPtr &state, const TfTokenVector &renderTags) = 0;
    virtual void _MarkCollectionDirty() {}
    virtual void _Prepare(const TfTokenVector &renderTags) {}

private:
    /* Not owned, so the index must outlive the pass. */
    HdRenderIndex *index;
    HdRprimCollection collection;
};
using HdRenderPassSharedPtr = std::shared_ptr<HdRenderPass>;
