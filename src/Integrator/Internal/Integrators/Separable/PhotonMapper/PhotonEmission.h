#pragma once
// Where a photon path starts: the emission position, direction, power and
// density of one light of the table. The light's shape gives the start on
// it, or the direction of a light at infinity (Lights/LightEmitter.h,
// through the light sampler's one dispatch over the shapes); the base
// strategy here completes it:
//
//   surface      a cosine direction about the surface normal: power times
//                cos, density times cos / pi (spheres, rectangles, disks,
//                tubes, mesh lights)
//   point        a uniform direction over the sphere: density times
//                1 / (4 pi) (point lights, and points inside torus, SDF and
//                volume lights)
//   beam, sky    the light's direction, from a point of the scene disk
//                (directional and dome lights)
//
// The scene disk is the disk of radius R (half the scene box's diagonal)
// through the box's centre, facing the direction, moved R back against it:
// every photon of an infinite light enters the scene's bounding sphere from
// outside, with the area density 1 / (pi R^2).
//
// Densities here leave out the light's selection probability; the callers
// multiply it in. A light that gives no start (Gaussian-splat lights, an
// unusable sample) gives no photon (density 0).

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/Photon.h"
#include "Integrator/Internal/LightSampler/Lights/LightEmitter.h"
#include "Internal/Utility/Onb.h"
#include "Internal/Utility/Warp.h"

#include <orvane/compute/Math.h>

namespace orvane {

// The disk infinite lights emit from, fixed when the kernel is built.
struct SceneDisk {
    compute::float3 centre{0.0f};
    float radius = 1.0f;
    float InvArea() const noexcept { return 1.0f / (radius * radius * 3.1415927f); }
    // The start point for direction w at disk coordinates d (unit disk).
    compute::float3 Point(const compute::float3 &w, const compute::float2 &d) const noexcept {
        kernel_math::Onb frame;
        frame.Construct(w);
        return centre + frame.GetInverseTransform(compute::float3{d.x, d.y, 0.0f}) * radius - w * radius;
    }
};

// The base strategy: everything of a photon sample of the start e except
// the light's selection, its link mask and its emission (power holds the
// shape's and the direction's factors; pdf 0 for no photon). uDir is the
// second of the photon's two 2-D samples (the light's shape took the
// first).
inline PhotonSample SampleLightShapeEmission(const LightEmitter &e, const compute::float2 &uDir,
                                             const SceneDisk &disk) noexcept {
    PhotonSample s;
    switch (e.kind) {
    case LightEmitterKind::surface: {
        s.position = e.position;
        const compute::float3 local = CosineSampleHemisphere(uDir);
        s.direction = e.frame.GetInverseTransform(local);
        s.pdf = e.pdfScale / e.pdfMeasure * local.z * kPhotonInvPi;
        s.power = e.power * local.z;
        break;
    }
    case LightEmitterKind::point:
        s.position = e.position;
        s.direction = UniformSampleSphere(uDir);
        s.pdf = e.pdfScale / e.pdfMeasure * kPhotonInvFourPi;
        s.power = e.power;
        break;
    case LightEmitterKind::beam:
    case LightEmitterKind::sky:
        s.direction = e.direction;
        s.power = e.power;
        s.position = disk.Point(s.direction, ConcentricSampleDisk(uDir));
        s.pdf = e.pdfScale / e.pdfMeasure * disk.InvArea();
        break;
    case LightEmitterKind::none: break;
    }
    return s;
}

} // namespace orvane
