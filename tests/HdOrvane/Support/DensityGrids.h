#pragma once
// Density fields of the volume tests, written as OpenVDB files: one float
// grid named "density" of the fog-volume class, voxels of `voxel` world
// units from `offset`, the voxels [0, dims) set to `value(x, y, z)`.

#include <openvdb/openvdb.h>

#include <array>
#include <functional>
#include <string>

namespace orvane::test {

inline void WriteDensityGrid(const std::string &file, double voxel, const openvdb::Vec3d &offset,
                             const std::array<int, 3> &dims, const std::function<float(int, int, int)> &value) {
    openvdb::initialize();
    openvdb::FloatGrid::Ptr grid = openvdb::FloatGrid::create(0.0f);
    grid->setName("density");
    grid->setGridClass(openvdb::GRID_FOG_VOLUME);
    openvdb::math::Transform::Ptr transform = openvdb::math::Transform::createLinearTransform(voxel);
    transform->postTranslate(offset);
    grid->setTransform(transform);
    openvdb::FloatGrid::Accessor voxels = grid->getAccessor();
    for (int x = 0; x < dims[0]; ++x)
        for (int y = 0; y < dims[1]; ++y)
            for (int z = 0; z < dims[2]; ++z) voxels.setValue(openvdb::Coord(x, y, z), value(x, y, z));
    openvdb::io::File(file).write({grid});
}

} // namespace orvane::test
