#pragma once
// The cheap alternative to a geometry rebuild: when every pending geometry
// change is a transform change of a plain mesh, the new transforms are
// written into the instances of the existing acceleration structures, which
// are then refitted. No geometry buffer, material, light or texture changes,
// and the recorded kernels stay valid.

namespace orvane::compute {
class Stream;
}

namespace orvane {

class DeviceResource;
class Scene;

// Whether the scene's pending geometry changes can all be applied in place:
// every mask is exactly the transform bit (an empty map qualifies), and each
// names a mesh of the scene that is not instanced, has no motion (no instance
// motion keys and at most one transform sample, at time 0), is no volume and
// carries no mesh light, and was built into an existing accel. Any other
// change (a curve set, points, a volume, an instanced or moving mesh, one the
// last rebuild skipped) needs the geometry rebuild, or its edit would be lost
// when the rebuild clears the masks.
bool CanUpdateGeometryInPlace(Scene &scene, const DeviceResource &resource);

// Writes each transform-changed, non-instanced mesh's matrix (its transform
// sample at time 0, the identity without samples) into its instance, then
// refits every accel of `resource` and waits for the stream. Entries without
// a mesh, without a built instance or with a missing accel are skipped.
void IncrementalMeshUpdate(Scene &scene, DeviceResource &resource, compute::Stream &stream);

} // namespace orvane
