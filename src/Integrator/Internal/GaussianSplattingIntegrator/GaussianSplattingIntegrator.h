#pragma once
// The radiance that one named Gaussian-splat object sends along a ray. The
// device scene build gives the object an acceleration structure of one proxy
// per splat (instance i is record i) and a buffer of its 64-byte splat
// records. A query gathers the 32 nearest splats whose proxies the ray
// meets, evaluates each splat's alpha along the ray and composites them front
// to back in ACEScg. Built on the host when a kernel object is built (the
// object is looked up by name then); the queries are kernel side and
// thread-safe. It is also the splat light's source of radiance along rays.
//
// Embree reports both faces of a proxy, so a ray through a splat would meet
// it twice; a splat holds at most one entry, at its nearer hit, or a splat
// would be composited twice (an opacity of 0.5 showing as 0.75).

#include "Integrator/Internal/LightSampler/Lights/GaussianSplatLight.h"
#include "Internal/Utility/AOVAccessor.h"

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Math.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace orvane {

namespace compute {
class Accel;
class BindlessArray;
} // namespace compute

class DeviceResource;

class GaussianSplattingIntegrator final : public GaussianSplatRadiance {
public:
    static constexpr uint32_t kEntries = 32;
    static constexpr uint32_t kEmptyEntry = 0xFFFFFFFFu;
    static constexpr float kMinDistance = 1e-6f;
    // Compositing stops once the transmittance falls below this.
    static constexpr float kTransmittanceCutoff = 1e-7f;

    // Looks the object up in the resource's splat maps (a name missing from
    // either leaves the evaluator unbound: every query gives 0), and, for the
    // debug view, the "gsdebug" AOV and the first splat light's lobe table.
    GaussianSplattingIntegrator(const std::string &name, const DeviceResource *resource);

    // False when the resource holds no splat data under the name.
    bool Bound() const noexcept { return accel != nullptr; }
    const std::string &Name() const noexcept { return name; }

    // The radiance of every splat along (origin, direction) up to
    // maxDistance; depth becomes the distance of the last splat that
    // contributed (maxDistance when none did) and is left alone when the
    // evaluator is unbound. maxDistance is read before depth is written, so
    // both may be one variable. `flag` scales colours brighter than 1 down to
    // a largest component of 1 and allows the "gsdebug" view. The direction
    // is used as given.
    compute::float3 Radiance(const compute::float3 &origin, const compute::float3 &direction,
                             const float &maxDistance, float &depth, bool flag) const;
    // Only the contribution of splat `splatIndex`, attenuated by those in
    // front of it; depth as for Radiance but counting only that splat.
    compute::float3 RadianceForGaussian(compute::uint splatIndex, const compute::float3 &origin,
                                        const compute::float3 &direction, const float &maxDistance, float &depth,
                                        bool flag) const;
    // Calls callback(contribution, splat index) for every entry that
    // compositing reaches, zero contributions included; depth becomes the
    // distance of the last entry reached.
    void RadianceWithCallback(const compute::float3 &origin, const compute::float3 &direction,
                              const float &maxDistance, float &depth, bool flag,
                              std::function<void(compute::float3, compute::uint)> callback) const;

    // The splat light's query: Radiance without the flag.
    compute::float3 Radiance(const compute::float3 &origin, const compute::float3 &direction, float tMax,
                             float &distance) const override;

private:
    struct Entries;
    // Gathers and evaluates the entries along the ray; false when unbound.
    bool Gather(const compute::float3 &origin, const compute::float3 &direction, float tMax, bool clampColour,
                Entries &entries) const;
    template <typename Step>
    static void Composite(const Entries &entries, float tMax, float &depth, Step &&step);
    void WriteDebug(const compute::float3 &origin, const compute::float3 &direction) const;

    const DeviceResource *resource;
    std::string name;
    const compute::Accel *accel = nullptr;
    compute::ByteBufferView records;
    // The debug view: set only when "gsdebug" is registered and the first
    // splat light's lobe table has a bindless slot.
    std::shared_ptr<const AOVAccessor> debugAccessor;
    AOVAccessor::Slot debugSlot;
    const compute::BindlessArray *debugBindless = nullptr;
    uint32_t debugLobeSlot = 0;
};

} // namespace orvane

// The point of the ray's line (o, d) nearest to p, behind the origin too.
orvane::compute::float3 project_point_to_ray(const orvane::compute::float3 &p, const orvane::compute::float3 &o,
                                             const orvane::compute::float3 &d) noexcept;
