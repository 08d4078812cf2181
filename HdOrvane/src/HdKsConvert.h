#pragma once
// Small conversions from Hydra values to core records.

#include <pxr/base/gf/matrix4d.h>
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
// The value when it holds T, else the fallback (no diagnostic).
template <class T>
T Or(const PXR_NS::VtValue &value, const T &fallback) {
    return value.IsHolding<T>() ? value.UncheckedGet<T>() : fallback;
}
} // namespace HdKsConvert
