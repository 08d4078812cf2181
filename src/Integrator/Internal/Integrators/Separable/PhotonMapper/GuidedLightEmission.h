#pragma once
// Learned photon emission per light shape, for any learned distribution (a
// "guide"). The light's own strategy (PhotonEmission.h) draws positions on
// the light and, where the guide has no say, directions; the guide takes
// part in the direction of point, sphere and rectangle lights and in the
// start on the scene disk of directional lights (and of dome lights when
// it says so). Powers and the other factors are the base strategy's, so a
// guided photon carries what the light's next-event estimate sees of it,
// and the guide returns one-sample mixture densities, so the estimate
// stays unbiased whatever the guide holds.
//
// A guide offers
//   void CosineDirection(x, frame, uDir, draws, direction, dirPdf, cosine)
//       a direction about frame.normal for an emission point x; cosine is
//       the photon's power factor (0 below the surface, density 0 too);
//   float SphereDirection(x, uDir, draws, direction)
//       a direction over the sphere (a point light); returns its density;
//   float DiskPoint(disk, direction, uDisk, draws, position)
//       the start of a photon travelling along direction; returns its
//       area density;
//   static constexpr bool kGuidesDome
//       whether dome photons start through DiskPoint or on the plain disk.
// uPos and uDir are the base strategy's two pairs; the guide takes its own
// numbers from `draws`.

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/PhotonEmission.h"
#include "Integrator/Internal/Sampler/SamplerState.h"

#include <orvane/compute/Math.h>

namespace orvane {

// Everything of a guided photon sample but the light's selection, link
// mask and emission (power holds the geometric factor only; pdf 0 for a
// shape that is not emitted); uv receives the coordinates the emission is
// evaluated at.
template <typename Guide>
PhotonSample SampleGuidedLightEmission(uint32_t shape, const LightShapeClosure &c, Guide &guide,
                                       const compute::float2 &uPos, const compute::float2 &uDir, SamplerState &draws,
                                       const SceneDisk &disk, const Distribution2D *domeImage, compute::float2 &uv) {
    PhotonSample s;
    uv = uPos;
    switch (shape) {
    case LIGHT_RECT: {
        s.position = RectEmissionPoint(c, uPos);
        float dirPdf = 0.0f, cosine = 0.0f;
        guide.CosineDirection(s.position, RectEmissionFrame(c), uDir, draws, s.direction, dirPdf, cosine);
        s.pdf = dirPdf / (c.size.x * c.size.y);
        s.power = compute::float3{cosine};
        break;
    }
    case LIGHT_POINT:
        if (c.size.x == 0.0f) {
            s.position = c.position;
            s.pdf = guide.SphereDirection(s.position, uDir, draws, s.direction);
            s.power = compute::float3{1.0f};
        } else {
            const float r = c.size.x;
            const compute::float3 n = UniformSampleSphere(uPos);
            s.position = c.position + n * r;
            kernel_math::Onb frame;
            frame.Construct(n);
            float dirPdf = 0.0f, cosine = 0.0f;
            guide.CosineDirection(s.position, frame, uDir, draws, s.direction, dirPdf, cosine);
            s.pdf = kPhotonInvFourPi / (r * r) * dirPdf;
            s.power = compute::float3{cosine};
        }
        break;
    case LIGHT_DIRECTIONAL: {
        const float omega = DirectionalConeSolidAngle(c);
        const float directionPdf = omega > 0.0f ? 1.0f / omega : 1.0f;
        s.direction = DirectionalEmissionDirection(c, uPos);
        s.power = compute::float3{directionPdf};
        s.pdf = directionPdf * guide.DiskPoint(disk, s.direction, uDir, draws, s.position);
        break;
    }
    case LIGHT_DOME: {
        LightSample toward{};
        SampleDomeLight(toward, domeImage, c, compute::float3{0.0f}, uPos);
        s.direction = -toward.direction;
        s.power = compute::float3{1.0f};
        uv = toward.uv;
        if constexpr (Guide::kGuidesDome) {
            s.pdf = toward.pdf * guide.DiskPoint(disk, s.direction, uDir, draws, s.position);
        } else {
            s.position = disk.Point(s.direction, ConcentricSampleDisk(uDir));
            s.pdf = toward.pdf * disk.InvArea();
        }
        break;
    }
    default: break;
    }
    return s;
}

} // namespace orvane
