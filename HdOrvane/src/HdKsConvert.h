#pragma once
// Small conversions from Hydra values to core records.

#include <pxr/base/gf/matrix4d.h>
#include <pxr/base/gf/transform.h>
#include <pxr/base/vt/value.h>

#include "Scene/TransformMatrix.h"

namespace HdKsConvert {
// Hydra's double matrix as the core's float matrix, element for element
// (row vectors, translation in the fourth row); the decomposed fields stay
// at their identity values.
inline TransformMatrix ToTransformMatrix(const PXR_NS::GfMatrix4d &m) {
    TransformMatrix t;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) t.matrix[i][j] = static_cast<float>(m[i][j]);
    return t;
}
// The same with the decomposed fields filled (translation, rotation as a
// quaternion x, y, z, w, scale), as the core's motion keys need: it
// interpolates a moving mesh between its keys' decompositions.
inline TransformMatrix ToMotionKey(const PXR_NS::GfMatrix4d &m) {
    TransformMatrix t = ToTransformMatrix(m);
    const PXR_NS::GfTransform parts(m);
    const PXR_NS::GfVec3d translation = parts.GetTranslation(), scale = parts.GetScale();
    const PXR_NS::GfQuatd rotation = parts.GetRotation().GetQuat();
    t.translation = {float(translation[0]), float(translation[1]), float(translation[2])};
    t.rotation = {float(rotation.GetImaginary()[0]), float(rotation.GetImaginary()[1]),
                  float(rotation.GetImaginary()[2]), float(rotation.GetReal())};
    t.scale = {float(scale[0]), float(scale[1]), float(scale[2])};
    return t;
}
// The value when it holds T, else the fallback (no diagnostic).
template <class T>
T Or(const PXR_NS::VtValue &value, const T &fallback) {
    return value.IsHolding<T>() ? value.UncheckedGet<T>() : fallback;
}
} // namespace HdKsConvert
