#pragma once
// One patch of a description, set up from a procedural argument string;
// hands out its faces one by one.
#include "xgen/ProceduralCallbacks.h"

namespace XGenRenderAPI {

class XGEN_HOST_API PatchRenderer {
public:
    // Null when the arguments are rejected. The caller owns the result.
    static PatchRenderer *init(ProceduralCallbacks *callbacks, const char *arguments);
    // Drops the palettes the renders of this process loaded.
    static bool deleteTempRenderPalettes();
    virtual ~PatchRenderer() = default;
    // The face after `faceId` (-1 for the first) with its bounding box (six
    // doubles); false when none is left.
    virtual bool nextFace(double *box, unsigned int &faceId) = 0;
};

} // namespace XGenRenderAPI
