// Houdini's USD_SopVol as the volume tests install it into a temporary
// Houdini folder: one SOP volume, "op:/obj/smoke/OUT.sop.volumes", whose
// "density" field is a float grid of one active voxel, index (1, 2, 3) of
// value 0.75 and voxel size 0.5, on a primitive translated to (10, 0, 0).
// Other paths and fields have no primitive. The SOP cache keeps its
// reference for the life of the library and drops it when the library is
// unloaded.

#include "GEO/GEO_PrimVDB.h"

#include <openvdb/openvdb.h>

#include <cstring>

namespace {

// The SOP cache's reference to its primitive.
struct CacheReference {
    GEO_PrimVDB *prim;
    ~CacheReference() { prim->decref(); }
};

} // namespace

extern "C" __attribute__((visibility("default"))) GEO_PrimVDB *SOPgetVDBVolumePrimitive(const char *filePath,
                                                                                      const char *fieldName) {
    if (std::strcmp(filePath, "op:/obj/smoke/OUT.sop.volumes") != 0 || std::strcmp(fieldName, "density") != 0)
        return nullptr;
    static const CacheReference cached{[] {
        openvdb::FloatGrid::Ptr grid = openvdb::FloatGrid::create(0.0f);
        grid->setName("density");
        grid->setTransform(openvdb::math::Transform::createLinearTransform(0.5));
        grid->tree().setValue(openvdb::Coord(1, 2, 3), 0.75f);
        return new GEO_PrimVDB(grid, openvdb::Vec3d(10.0, 0.0, 0.0));
    }()};
    return cached.prim;
}
