#pragma once
// Renders the faces of one patch on worker threads.
#include "xgen/FaceRenderer.h"

namespace XGenRenderAPI {

class XGEN_HOST_API ParallelRenderer {
public:
    // Null when parallel rendering is not available. Owns itself: finish
    // deletes it and the patch renderer.
    static ParallelRenderer *init(PatchRenderer *patch);
    virtual ~ParallelRenderer() = default;
    // Whether faces are to be handed to this renderer.
    virtual bool enabled() = 0;
    // 0 chooses XGen's default.
    virtual void setThreadCount(unsigned int threads) = 0;
    virtual void setQueueSize(unsigned int faces) = 0;
    // Takes over a face renderer (null ones are ignored).
    virtual void enqueue(FaceRenderer *face) = 0;
    // Returns when every queued face has rendered.
    virtual void wait() = 0;
    // Deletes the patch renderer and this object.
    virtual void finish() = 0;
};

} // namespace XGenRenderAPI
