#pragma once
// What a procedural asks its renderer: batches of generated primitives to
// take (flush), messages, and the values of the render's attributes, each
// kind answered by ordinal.
#include "xgen/PrimitiveCache.h"

namespace XGenRenderAPI {

class XGEN_HOST_API ProceduralCallbacks {
public:
    enum EBoolAttribute : int { ClearDescriptionCache = 0 };
    enum EFloatAttribute : int { ShutterHalf = 1 };
    enum EStringAttribute : int { CacheDir = 1, Frame = 4, RenderCam = 5, RenderCamFOV = 6, RenderCamRatio = 7,
                            RenderCamXform = 8 };
    enum EFloatArrayAttribute : int { DensityFalloff = 0, MotionSampleTimes = 4 };

    virtual ~ProceduralCallbacks() = default;
    virtual void flush(const char *geometryName, PrimitiveCache *cache) = 0;
    virtual void log(const char *message) = 0;
    virtual const float *get(EFloatArrayAttribute attribute) const = 0;
    virtual const char *get(EStringAttribute attribute) const = 0;
    virtual float get(EFloatAttribute attribute) const = 0;
    virtual bool get(EBoolAttribute attribute) const = 0;
    virtual unsigned int getSize(EFloatArrayAttribute attribute) const = 0;
    virtual const char *getOverride(const char *name) const = 0;
    // Sixteen floats, row by row.
    virtual void getTransform(float time, float *matrix) const = 0;
    // Six doubles: minimum then maximum corner.
    virtual bool getArchiveBoundingBox(const char *fileName, double *box) const = 0;
};

} // namespace XGenRenderAPI
