#pragma once
// SDK header: XGen/XgRenderAPI.h
// XGen's render API as the renderer uses it: the batches a procedural
// generates, the callbacks it asks, and the patch, face and parallel
// renderers that drive it.
#include "XGen/XgHostApi.h"

// One batch of primitives a procedural generated, read by attribute kind and
// ordinal: the ordinals the renderer reads are named, the rest of XGen's are
// left out.

namespace XGenRenderAPI {

struct vec3 {
    float x, y, z;
};

// A 4 x 4 matrix, row by row: _rc is row r, column c.
struct mat44 {
    float _00, _01, _02, _03;
    float _10, _11, _12, _13;
    float _20, _21, _22, _23;
    float _30, _31, _32, _33;
};

// An axis-aligned box.
struct bbox {
    double xmin, ymin, zmin;
    double xmax, ymax, zmax;
};

class XGEN_HOST_API PrimitiveCache {
public:
    enum EIntArrayAttribute { NumVertices = 0 };
    enum EVec3ArrayAttribute { Points = 1 };
    enum EFloatArrayAttribute { CustomAttrValues = 0, RootU = 3, RootV = 4, Widths = 5 };
    enum EFloatAttribute { ConstantWidth = 0 };
    enum EStringArrayAttribute { CustomAttrNames = 2 };

    virtual ~PrimitiveCache() = default;
    // Element counts: of the array at `index` (two arguments) or of the
    // attribute itself (one argument: motion samples of Points, values of a
    // float array, names of a string array).
    virtual unsigned int getSize2(EIntArrayAttribute attribute, int index) const = 0;
    virtual unsigned int getSize2(EVec3ArrayAttribute attribute, int sample) const = 0;
    virtual unsigned int getSize(EVec3ArrayAttribute attribute) const = 0;
    virtual unsigned int getSize(EFloatArrayAttribute attribute) const = 0;
    virtual unsigned int getSize(EStringArrayAttribute attribute) const = 0;
    // Null when the batch has no such data.
    virtual const vec3 *get(EVec3ArrayAttribute attribute, int sample) const = 0;
    virtual const float *get(EFloatArrayAttribute attribute, int index = 0) const = 0;
    virtual float get(EFloatAttribute attribute) const = 0;
    virtual const char *get(EStringArrayAttribute attribute, int index) const = 0;
};

} // namespace XGenRenderAPI

// What a procedural asks its renderer: batches of generated primitives to
// take (flush), messages, and the values of the render's attributes, each
// kind answered by ordinal.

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
    virtual void getTransform(float time, mat44 &matrix) const = 0;
    // False when the archive's box is not known; the box is then unchanged.
    virtual bool getArchiveBoundingBox(const char *fileName, bbox &box) const = 0;
};

} // namespace XGenRenderAPI

// One patch of a description, set up from a procedural argument string;
// hands out its faces one by one.

namespace XGenRenderAPI {

class XGEN_HOST_API PatchRenderer {
public:
    // Null when the arguments are rejected. The caller owns the result.
    static PatchRenderer *init(ProceduralCallbacks *callbacks, const char *arguments);
    // Drops the palettes the renders of this process loaded.
    static bool deleteTempRenderPalettes();
    virtual ~PatchRenderer() = default;
    // The face after `faceId` (-1 for the first) with its bounding box;
    // false when none is left.
    virtual bool nextFace(bbox &box, unsigned int &faceId) = 0;
};

} // namespace XGenRenderAPI

// The primitives of one face of a patch.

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

// Renders the faces of one patch on worker threads.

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
