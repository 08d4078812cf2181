#pragma once
// Learned photon emission for any learned distribution (a "guide"). The
// light's shape gives the start on the light, or the direction of a light
// at infinity (Lights/LightEmitter.h); the guide takes part in the
// direction of a start on the light and in the start on the scene disk of
// a beam (and of a sky when it says so), and the base strategy
// (PhotonEmission.h) draws where the guide has no say. Powers and the
// other factors are the base strategy's, so a guided photon carries what
// the light's next-event estimate sees of it, and the guide returns
// one-sample mixture densities, so the estimate stays unbiased whatever
// the guide holds.
//
// A guide offers
//   void CosineDirection(x, frame, uDir, draws, direction, dirPdf, cosine)
//       a direction about frame.normal for an emission point x; cosine is
//       the photon's power factor (0 below the surface, density 0 too);
//   float SphereDirection(x, uDir, draws, direction)
//       a direction over the sphere (a point that emits every way);
//       returns its density;
//   float DiskPoint(disk, direction, uDisk, draws, position)
//       the start of a photon travelling along direction; returns its
//       area density;
//   static constexpr bool kGuidesSky
//       whether sky photons (dome lights) start through DiskPoint or on
//       the plain disk.
// uDir is the base strategy's second pair; the guide takes its own
// numbers from `draws`.

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/PhotonEmission.h"
#include "Integrator/Internal/Sampler/SamplerState.h"

#include <orvane/compute/Math.h>

namespace orvane {

// Everything of a guided photon sample of the start e but the light's
// selection, link mask and emission (power holds the shape's and the
// direction's factors; pdf 0 for no photon).
template <typename Guide>
PhotonSample SampleGuidedLightEmission(const LightEmitter &e, Guide &guide, const compute::float2 &uDir,
                                       SamplerState &draws, const SceneDisk &disk) {
    PhotonSample s;
    switch (e.kind) {
    case LightEmitterKind::surface: {
        s.position = e.position;
        float dirPdf = 0.0f, cosine = 0.0f;
        guide.CosineDirection(s.position, e.frame, uDir, draws, s.direction, dirPdf, cosine);
        s.pdf = dirPdf * e.pdfScale / e.pdfMeasure;
        s.power = e.power * cosine;
        break;
    }
    case LightEmitterKind::point:
        s.position = e.position;
        s.pdf = guide.SphereDirection(s.position, uDir, draws, s.direction) * e.pdfScale / e.pdfMeasure;
        s.power = e.power;
        break;
    case LightEmitterKind::beam:
        s.direction = e.direction;
        s.power = e.power;
        s.pdf = e.pdfScale / e.pdfMeasure * guide.DiskPoint(disk, s.direction, uDir, draws, s.position);
        break;
    case LightEmitterKind::sky:
        s.direction = e.direction;
        s.power = e.power;
        if constexpr (Guide::kGuidesSky) {
            s.pdf = e.pdfScale / e.pdfMeasure * guide.DiskPoint(disk, s.direction, uDir, draws, s.position);
        } else {
            s.position = disk.Point(s.direction, ConcentricSampleDisk(uDir));
            s.pdf = e.pdfScale / e.pdfMeasure * disk.InvArea();
        }
        break;
    case LightEmitterKind::none: break;
    }
    return s;
}

} // namespace orvane
