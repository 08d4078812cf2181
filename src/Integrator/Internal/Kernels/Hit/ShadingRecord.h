#pragma once
// The shading record of a hit: turns the committed hit of a closest-hit query
// into the ShaderGlobals that material, light and camera code read, and the
// hit object's material index.
//
// The fill first writes the part common to every kind of hit (ray direction,
// distance, the caller's path counters, ray kind and sample index, the raw
// instance index as idHash, coneWidth, far_field and uvPerWorld 0), then
// branches on the hit:
// - triangle (surface hit, bary.y >= 0): mesh instance, vertex data (the
//   corners' normals and tangents from the mesh's decoded TriangleFrames),
//   normals turned towards the ray, per-face materials, and with uvs the face's
//   texture coordinates per world unit; only when fillMask has
//   kRecordTriangle, and the uvs only when it has kRecordUV too (see
//   ShadingRecordParts.h: the parts a caller's readers need);
// - curve (surface hit, bary.y < 0): see CurveShadingRecord.h;
// - procedural sphere of a points instance (user id 1 in the scene's accels):
//   normal from the point's centre to the hit;
// - procedural box of the volume accel (user id 2 there; overload without
//   time only): position and material 0.
// Members a branch does not write keep the caller's values. Indices come from
// the hit and from tables the device scene build wrote and are trusted
// (checked builds stop on an out-of-range read). The fill cannot see which
// accel was traced: a procedural hit is a point when its id names a points
// instance of the scene accels, else a volume bound when the volume accel has
// a box instance (user id 2) of that index.
//
// Choose the overload from the "motionBlur" setting: the timed one moves
// motion instances (user id 2) and deforming meshes (user id 1) to the ray
// time and blends curve key frames; the other reads the untimed transforms.
//
// `table` (optional, see ShadingRecordTable.h) supplies the per-instance
// normal matrices a kernel prepared when it was built; the record is the same
// with and without it.

#include "Internal/Records/ShaderGlobals.h"
#include "Internal/Records/ShadingRecordParts.h"

#include <orvane/compute/Math.h>
#include <orvane/compute/Ray.h>

namespace orvane {

class DeviceResource;
class ShadingRecordTable;

// The fill with a ray time in [0, 1], the time the caller traced with.
void FillShaderGlobal(const DeviceResource *resource, ShaderGlobals &sg, const compute::CommittedHit &hit,
                      compute::uint &materialIdx, const compute::Ray &ray, compute::uint4 pathInfo,
                      compute::uint rayType, compute::uint sampleIndex, float time, unsigned fillMask,
                      const ShadingRecordTable *table = nullptr);

// The fill without time. With no top-level accel in the scene it writes
// nothing at all.
void FillShaderGlobal(const DeviceResource *resource, ShaderGlobals &sg, const compute::CommittedHit &hit,
                      compute::uint &materialIdx, const compute::Ray &ray, compute::uint4 pathInfo,
                      compute::uint rayType, compute::uint sampleIndex, unsigned fillMask,
                      const ShadingRecordTable *table = nullptr);

// The fills of procedural hits, shared with the AOV kernels' records; they
// expect hitDistance and rayDirection already filled. A points hit is an
// instance of the scene accels with user id 1 inside the range the point
// upload placed; a volume bound is a box of the volume accel (user id 2).
bool IsPointsHit(const DeviceResource &resource, compute::uint inst);
void FillPointsRecord(const DeviceResource &resource, ShaderGlobals &sg, const compute::CommittedHit &hit,
                      compute::uint &materialIdx, const compute::Ray &ray);
bool IsVolumeBoundHit(const DeviceResource &resource, compute::uint inst);
void FillVolumeBoundRecord(ShaderGlobals &sg, compute::uint &materialIdx, const compute::Ray &ray);

// The texture footprint (ShaderGlobals::coneWidth) of a ray cone that is
// `width` world units wide at the filled hit: the width in the hit's texture
// coordinates. A cone width in world units read as texture coordinates
// would pick the level by the scene's units (a millimetre scene reads its
// textures as flat averages); a hit without uvs reads the finest level.
inline float TextureFootprint(const ShaderGlobals &sg, float width) noexcept { return width * sg.uvPerWorld; }

// The 32-bit mix that gives every mesh instance and curve strand its id:
// seed ^ (value + 0x9e3779b9 + (value << 6) + (value >> 2)), wrapping, with
// logical shifts (the boost::hash_combine step).
inline compute::uint hash_instance_id(compute::uint seed, compute::uint value) noexcept {
    return seed ^ (((value + 0x9e3779b9u) + (value << 6u)) + (value >> 2u));
}

} // namespace orvane
