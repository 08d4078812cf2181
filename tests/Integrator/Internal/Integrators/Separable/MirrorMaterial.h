#pragma once
// The caustic casters of the photon-mapping tests' scenes: a perfect mirror
// (a standard-surface metal of colour 0.9 and roughness 0, named "mirror")
// and a clear glass (a smooth standard-surface transmission of index 1.5,
// named "glass"), and the scenes they cast caustics in.

#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"
#include "Scene/Geometry.h"

namespace orvane::test {

inline void AddMirrorMaterial(MegaKernelRender &r) {
    r.AddNodeMaterial("mirror", "standard_surface", [](GraphNode &node) {
        node.SetValue("base", 1.0f, false);
        node.SetValue("base_color", compute::float3{0.9f}, false);
        node.SetValue("metalness", 1.0f, false);
        node.SetValue("specular", 1.0f, false);
        node.SetValue("specular_color", compute::float3{1.0f}, false);
        node.SetValue("specular_roughness", 0.0f, false);
    });
}

inline void AddGlassMaterial(MegaKernelRender &r) {
    r.AddNodeMaterial("glass", "standard_surface", [](GraphNode &node) {
        node.SetValue("base", 0.0f, false);
        node.SetValue("specular", 1.0f, false);
        node.SetValue("specular_color", compute::float3{1.0f}, false);
        node.SetValue("specular_roughness", 0.0f, false);
        node.SetValue("specular_IOR", 1.5f, false);
        node.SetValue("transmission", 1.0f, false);
        node.SetValue("transmission_color", compute::float3{1.0f}, false);
    });
}

// A grey floor receiver (z = 0, |x|, |y| <= 2) under a glass ball caster of
// radius 0.5 around (0, 0, 0.8), both moved by `at`: the ball focuses a
// light's photons onto the floor below it. The materials "grey" and "glass"
// come with it.
inline void AddGlassBallOverFloor(MegaKernelRender &r, const compute::float3 &at = compute::float3{0.0f}) {
    using compute::float3;
    r.AddMaterial("grey", SurfaceSpec{float3{0.5f}});
    AddGlassMaterial(r);
    r.AddQuad("floor",
              {at + float3{-2.0f, -2.0f, 0.0f}, at + float3{2.0f, -2.0f, 0.0f}, at + float3{2.0f, 2.0f, 0.0f},
               at + float3{-2.0f, 2.0f, 0.0f}},
              float3{0.0f, 0.0f, 1.0f}, "grey", GEOMETRY_FLAG_CAUSTIC_RECEIVER);
    r.AddSphere("ball", at + float3{0.0f, 0.0f, 0.8f}, 0.5f, "glass", 24, 48, GEOMETRY_FLAG_CAUSTIC_CASTER);
}

// A grey floor receiver (z = 0, |x|, |y| <= 4) and, off to +x, an upright
// mirror caster that throws a light's photons back onto the floor; the
// materials "grey" and "mirror" come with it.
inline void AddFloorAndUprightMirror(MegaKernelRender &r) {
    r.AddMaterial("grey", SurfaceSpec{compute::float3{0.5f}});
    AddMirrorMaterial(r);
    r.AddSquareZ("floor", 0.0f, 4.0f, compute::float3{0.0f, 0.0f, 1.0f}, "grey", GEOMETRY_FLAG_CAUSTIC_RECEIVER);
    r.AddQuad("caster",
              {compute::float3{1.0f, -0.5f, 0.0f}, compute::float3{1.0f, 0.5f, 0.0f},
               compute::float3{1.0f, 0.5f, 1.5f}, compute::float3{1.0f, -0.5f, 1.5f}},
              compute::float3{-1.0f, 0.0f, 0.0f}, "mirror", GEOMETRY_FLAG_CAUSTIC_CASTER);
}

} // namespace orvane::test
