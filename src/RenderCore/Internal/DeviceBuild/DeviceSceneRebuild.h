#pragma once
// The geometry part of a full rebuild: the derived scene objects a rebuild
// adds before it reads the modification bits (the fog volume, one proxy light
// per emitting Gaussian-splat set), the choice between the in-place transform
// update and a geometry rebuild, and the rebuild itself, which runs the
// uploads in the fixed order meshes, curves (cubic or, with "linearCurve",
// linear), points, Gaussian splats, volumes. Meshes, curve sets and point sets
// place their instances one after another into the instance accels, so an
// instance's position in that sequence is its global instance id; splats and
// volumes have accels of their own.

#include "RenderCore/Internal/DeviceBuild/MeshUpload.h"

#include <functional>
#include <vector>

namespace orvane {

class Mesh;
class Scene;

// Fixed ids of the fog volume's material and bound.
inline constexpr const char *kFogMaterialId = "__fog_vol";
inline constexpr const char *kFogBoundId = "__fog_vol";
// The proxy light of splat set i (its position in the scene's list) is this
// prefix followed by i in decimal.
inline constexpr const char *kSplatLightPrefix = "gsLight_";
// Splat-light intensity per unit of splat-set intensity: pi / 2 in single precision.
inline constexpr float kSplatLightScale = 1.5707964f;
// The points instance base of a rebuild with no geometry at all: above every
// instance id.
inline constexpr uint32_t kNoPointsInstanceBase = 9999999u;
// Added to the instance count for the points instance base of a scene
// without point sets.
inline constexpr uint32_t kPointsInstanceBaseMargin = 16u;

// The uploads of the other geometry kinds. A step that is not given is
// reported (warning) whenever the scene holds such geometry, which then is
// not rendered.
struct GeometryUploaders {
    std::function<void(GeometryBuildTarget &)> cubicCurves;
    std::function<void(GeometryBuildTarget &)> linearCurves;
    // Runs with resource.geometry.pointsInstanceBase already set to the number of
    // instances placed before the points.
    std::function<void(GeometryBuildTarget &)> points;
    std::function<void(GeometryBuildTarget &)> gaussianSplats;
    // Gets the meshes that the mesh upload found to be volumes.
    std::function<void(GeometryBuildTarget &, const std::vector<const Mesh *> &)> volumes;
};

// With fog on: the volume material kFogMaterialId (one "standard_volume" node
// "s", its root, with "density_scale" = density and "phase" = phase) and the
// volume bound kFogBoundId of that material, bound scale (1, 1, 1) and a
// time-0 transform scaling by 1e10, both replacing earlier ones of their ids
// (the bound's addition marks the geometry modified). With fog off the bound
// is removed (which marks the geometry modified when it existed) and the
// material stays.
void UpdateFogVolume(Scene &scene, bool fogOn, float density, float phase);

// For every splat set i of the scene's list whose intensity is above 0, the
// light kSplatLightPrefix + i of type GAUSSIAN_SPLAT, bound to the set, with
// intensity = the set's intensity * kSplatLightScale (replacing a light of
// that name). Proxy lights of earlier rebuilds whose set has gone or stopped
// emitting are removed.
void AddSplatProxyLights(Scene &scene);

// Rebuilds all device geometry from scratch: empties the instance accels,
// the volume accel and the volume records, then runs the uploads in order
// and sets the points instance base. Sets the scene lock for its duration
// when it is not set yet.
void RebuildGeometry(GeometryBuildTarget &target, const GeometryUploaders &uploaders);

// The geometry step of a full rebuild (for the scene's geometry bit): the
// in-place transform update when every pending change can be applied in place
// (CanUpdateGeometryInPlace), else RebuildGeometry. True when the geometry was
// rebuilt, which asks for a new preparation.
bool ApplyGeometryChanges(GeometryBuildTarget &target, const GeometryUploaders &uploaders);

} // namespace orvane
