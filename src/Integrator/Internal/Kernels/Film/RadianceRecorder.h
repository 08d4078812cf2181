#pragma once
// The one place where an integrator hands over light it found along a path:
// the firefly clamp of the options, the optional add to "beauty",
// and the split into the light-path AOVs. Every contribution arrives as two
// radiance terms with a light-path component code each (1 diffuse, 2
// specular, 3 transmission, 4 sss, 5 emission, 6 volume; 0 none), the
// sample's weight, its pixel, whether it is direct or indirect and the light
// group of the light that produced it.
//
// Record returns the (possibly clamped) sum of the two terms, not multiplied
// by the weight, for the caller to add to its path radiance; everything it
// writes to AOVs is multiplied by the weight. `densityRatio` is the path's
// (PathState.h), which the clamp compares as ClampByLuminance says; 1 for
// light that no guided sample led to.
//
// Host decisions are taken at construction: the clamp values, whether
// "beauty" and any light-path AOV exist. Record is kernel-side: const, any
// thread; the AOV writes are plain read-modify-writes of the pixel's own
// elements, so one thread per pixel and dispatch.

#include "Internal/Utility/AOVAccessor.h"

#include "Internal/Utility/ShadingMath.h"

#include <orvane/compute/Math.h>

namespace orvane {

class DeviceResource;
struct IntegratorOptions;

// Luminance of linear rgb: dot(rgb, (0.21, 0.71, 0.08)).
inline float RadianceLuminance(const compute::float3 &rgb) noexcept { return kernel_math::luminance(rgb); }

// Scales both terms by clamp / luminance(a + b) when that luminance is above
// a positive clamp; a clamp of 0 or below leaves them. The sum's color is
// kept and its luminance becomes the clamp value. With a density ratio (a
// guided path's, PathState::densityRatio) the luminance compared and scaled
// is that of (a + b) * ratio, the light as BSDF sampling would have weighed
// the same path: the clamp then cuts the same light whichever strategy
// drew the path (an infinite ratio, a path BSDF sampling never draws,
// keeps nothing).
inline void ClampByLuminance(compute::float3 &a, compute::float3 &b, float clampValue,
                             float densityRatio = 1.0f) noexcept {
    if (!(clampValue > 0.0f)) return;
    const float l = RadianceLuminance(a + b) * densityRatio;
    if (l > clampValue) {
        const float s = clampValue / l;
        a = a * s;
        b = b * s;
    }
}

class RadianceRecorder {
public:
    RadianceRecorder(const DeviceResource *resource, const IntegratorOptions &options);

    // confidence is accepted for the callers' symmetry and not read.
    compute::float3 Record(float weight, compute::uint pixel, compute::float3 radianceA, compute::float3 radianceB,
                           bool indirect, float confidence, compute::uint codeA, compute::uint codeB,
                           compute::uint lightGroup, bool addToBeauty, float densityRatio) const;

    const AOVAccessor &Accessor() const noexcept { return aovs; }
    float DirectClamp() const noexcept { return directClamp; }
    float IndirectClamp() const noexcept { return indirectClamp; }

private:
    AOVAccessor aovs;
    AOVAccessor::Slot beauty;
    float directClamp;
    float indirectClamp;
    bool lightPaths;
};

} // namespace orvane
