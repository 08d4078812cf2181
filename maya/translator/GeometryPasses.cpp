// The transform every pass shares and the passes of later work.

#include "translator/SceneDelegate.h"

#include "maya/MTransformationMatrix.h"

namespace orvane::orvane_maya {

// Splits a Maya path's inclusive matrix into translation, scale and rotation beside a float copy
// of the whole matrix, and on request moves the position into the scaled and shifted space of the
// core scene.
TransformMatrix SceneDelegate::GetTransform(const MDagPath &path, bool applyOffset) const {
    const MMatrix m = path.inclusiveMatrix();
    TransformMatrix t;
    // Maya's rows (the images of the axes, then the translation) are the
    // core's columns.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) t.matrix[c][r] = static_cast<float>(m[c][r]);
    const MTransformationMatrix decomposition(m);
    const MVector translation = decomposition.getTranslation(MSpace::kWorld);
    t.translation = compute::float3{static_cast<float>(translation.x), static_cast<float>(translation.y),
                                    static_cast<float>(translation.z)};
    double scale[3];
    decomposition.getScale(scale, MSpace::kWorld);
    t.scale = compute::float3{static_cast<float>(scale[0]), static_cast<float>(scale[1]), static_cast<float>(scale[2])};
    const MQuaternion q = decomposition.rotation();
    t.rotation = compute::float4{static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z),
                                 static_cast<float>(q.w)};
    if (applyOffset) {
        // Only the position is scaled and shifted; scale, rotation and the first three columns
        // keep Maya's values. With sceneScale 0.1 and originOffset[0] 5, an x of 20 becomes 20 *
        // 0.1 + 5 = 7.
        const compute::float3 moved{t.translation.x * sceneScale + originOffset[0],
                                    t.translation.y * sceneScale + originOffset[1],
                                    t.translation.z * sceneScale + originOffset[2]};
        t.translation = moved;
        // The matrix holds the position a second time, so it has to change together with
        // t.translation.
        t.matrix[3] = compute::float4{moved.x, moved.y, moved.z, 1.0f};
    }
    return t;
}

} // namespace orvane::orvane_maya
