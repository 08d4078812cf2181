#pragma once
// One batch of primitives a procedural generated, read by attribute kind and
// ordinal: the ordinals the renderer reads are named, the rest of XGen's are
// left out.
#include "xgen/XgHostApi.h"

namespace XGenRenderAPI {

struct vec3 {
    float x, y, z;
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
