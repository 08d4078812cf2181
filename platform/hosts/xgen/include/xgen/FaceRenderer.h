#pragma once
// The primitives of one face of a patch.
#include "xgen/PatchRenderer.h"

namespace XGenRenderAPI {

class XGEN_HOST_API FaceRenderer {
public:
    // Null when the face cannot be rendered. The caller owns the result.
    static FaceRenderer *init(PatchRenderer *patch, unsigned int faceId, ProceduralCallbacks *callbacks);
    virtual ~FaceRenderer() = default;
    // Generates the face's primitives, flushing them to the callbacks in
    // batches; false on failure.
    virtual bool render() = 0;
};

} // namespace XGenRenderAPI
