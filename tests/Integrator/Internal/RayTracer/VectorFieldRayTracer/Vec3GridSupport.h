#pragma once
// NanoVDB Vec3f grids for the vector-field tests, built with the installed
// NanoVDB's own grid builder, and their bytes as a volume asset.

#include "Scene/VolumeAsset.h"

#include <nanovdb/util/GridBuilder.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {

using Vec3Field = std::function<nanovdb::Vec3f(const nanovdb::Coord &)>;

inline nanovdb::GridHandle<nanovdb::HostBuffer> BuildVec3Grid(const std::vector<std::pair<Vec3Field, nanovdb::CoordBBox>> &regions) {
    nanovdb::GridBuilder<nanovdb::Vec3f> builder(nanovdb::Vec3f(0.0f));
    for (const auto &[field, box] : regions) builder(field, box);
    return builder.getHandle<>(1.0, nanovdb::Vec3d(0.0), "field");
}

inline std::shared_ptr<VolumeAsset> Vec3Asset(const nanovdb::GridHandle<nanovdb::HostBuffer> &handle,
                                              compute::float3 worldMin, compute::float3 worldMax) {
    auto asset = std::make_shared<VolumeAsset>("field/vel");
    asset->kind = VolumeAsset::NANOVDB_VEC3F;
    asset->data.resize(handle.size());
    std::memcpy(asset->data.data(), handle.data(), handle.size());
    asset->boundsMin = compute::float4{worldMin, 0.0f};
    asset->boundsMax = compute::float4{worldMax, 0.0f};
    return asset;
}

} // namespace orvane::test
