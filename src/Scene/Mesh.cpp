/*
 * Computes the world box of a mesh from its local vertex box and its transforms. GetBounds and
 * GetAllBounds both start from LocalBounds and push that box through TransformBounds, but only
 * GetBounds stores its result, in the mutable cache. MarkModified zeroes that cache, so it has to
 * run after an edit or GetBounds returns the old box.
 */
#include "Scene/Mesh.h"

#include <utility>

namespace orvane {

using compute::float3;

Mesh::Mesh(std::string id) : Geometry(std::move(id)) {}

Bounds Mesh::LocalBounds() const noexcept {
    // The inverted start lets the first vertex within range set both ends; without vertices the
    // box is returned still inverted.
    float3 lo{1e9f}, hi{-1e9f};
    for (const float3 &v : vertices) {
        lo = compute::min(lo, v);
        hi = compute::max(hi, v);
    }
    return {lo, hi};
}

Bounds Mesh::GetBounds() const {
    // A NaN differs from 0 too, so a poisoned cache is returned as it is rather
    // than recomputed on every call.
    const auto cached = [](const float3 &v) { return !(v.x == 0.0f && v.y == 0.0f && v.z == 0.0f); };
    if (cached(boundsMin) || cached(boundsMax)) return {boundsMin, boundsMax};

    boundsMin = float3{1e9f};
    boundsMax = float3{-1e9f};
    const auto [lo, hi] = LocalBounds();
    const auto widen = [this](const Bounds &box) {
        boundsMin = compute::min(boundsMin, std::get<0>(box));
        boundsMax = compute::max(boundsMax, std::get<1>(box));
    };
    if (instanceTransforms.empty()) {
        const auto sample = motionTransforms.find(0.0f);
        widen(TransformBounds(sample != motionTransforms.end() ? sample->second : TransformMatrix{}, lo, hi));
    } else {
        for (const TransformMatrix &t : instanceTransforms) widen(TransformBounds(t, lo, hi));
    }
    return {boundsMin, boundsMax};
}

void Mesh::GetAllBounds(std::vector<Bounds> &out) const {
    if (instanceTransforms.empty()) return;
    const auto [lo, hi] = LocalBounds();
    for (const TransformMatrix &t : instanceTransforms) out.push_back(TransformBounds(t, lo, hi));
}

void Mesh::MarkModified() noexcept {
    boundsMin = float3{0.0f};
    boundsMax = float3{0.0f};
}

} // namespace orvane
