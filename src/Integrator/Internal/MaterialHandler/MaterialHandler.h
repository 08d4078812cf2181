#pragma once
// Turns the material index of a hit into a filled SurfaceClosure and the BSDF
// type that shades it. The handler serves the material-instance table of one
// DeviceResource (DeviceShading::materials, indexed by material index): it
// builds each material's plans once, when the integrator sets up its
// components, and runs them per hit (or per batch of hits of one material).
//
// Kernel-side operations are const and may run on many threads at once; each
// thread uses its own workspace (the single-hit forms use one of the calling
// thread). An index outside the table takes the safe default: the closure is
// left as it was and the BSDF type is 0.
//
// The plans read the parameter block at run time, so edited parameter values
// (ShaderNode::Parameters().Refresh() and a new upload, see
// RefreshParameters) take effect without rebuilding the plans; an edit of a
// link needs a new handler.

#include "Internal/Records/SurfaceClosure.h"
#include "Internal/Records/TransmissionClosure.h"
#include "Internal/Records/ShaderGlobals.h"
#include "Scene/ShaderGraph/ShaderPlan.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace orvane::compute {
class Device;
class Stream;
} // namespace orvane::compute

namespace orvane {

class BakedClosures;
class DeviceResource;

// Hits of one material, shaded together: per-hit tables of `count` entries.
struct MaterialBatch {
    uint32_t count = 0;
    const ShaderGlobals *const *globals = nullptr;
    const float2 *u = nullptr; // null: (0, 0) for every hit
    SurfaceClosure *const *closures = nullptr;
    uint *bsdfTypes = nullptr; // receives the BSDF type per hit; may be null
};

class MaterialHandler {
public:
    // Counts the materials of `resource` (logging "this render has {}
    // materials"), creates the handler for that count, points it at
    // `resource` and builds it. The stream is used during the call only.
    static std::unique_ptr<MaterialHandler> Create(compute::Device &device, compute::Stream &stream,
                                                   const DeviceResource *resource);

    // Fills `closure` for a hit of material `materialIndex` and returns the
    // BSDF type (the tag of the BSDF table) to shade it with. The caller
    // passes a fresh closure; the material sets its weight.
    virtual uint FillSurfaceClosure(float2 u, const ShaderGlobals &sg, const uint &materialIndex,
                                    SurfaceClosure *closure) const = 0;
    virtual ~MaterialHandler() = default;
    // Prepares whatever the kernel-side operations read, for `resource`. May
    // be called again; must not keep the stream.
    virtual void Build(compute::Device &device, compute::Stream &stream, const DeviceResource *resource) = 0;

    // The same as FillSurfaceClosure above, material index first.
    uint FillSurfaceClosure(uint materialIndex, const ShaderGlobals &sg, float2 u, SurfaceClosure &closure) const {
        return FillSurfaceClosure(u, sg, materialIndex, &closure);
    }
    // The batch form: all hits of `batch` carry material `materialIndex`.
    virtual void FillSurfaceClosures(uint materialIndex, const MaterialBatch &batch,
                                     PlanWorkspace &workspace) const = 0;
    // Opacity of the material at the hit, 1 meaning opaque per channel; not
    // clamped (callers clamp to [0, 1]). (1, 1, 1) for an index outside the
    // table. The surface step passes false for `flag`, visibility testers true.
    virtual float3 EvaluateOpacity(uint materialIndex, const ShaderGlobals &sg, float2 u, bool flag = false) const = 0;
    // Fills the stand-alone transmission closure; unchanged for an index
    // outside the table.
    virtual void FillTransmissionClosure(uint materialIndex, const ShaderGlobals &sg, float2 u,
                                         TransmissionClosure &transmission) const = 0;
    // Number of materials the handler serves.
    virtual size_t MaterialCount() const = 0;
    // Whether filling a closure may read the shading record's light sample
    // (sg.lightSample): then a kernel must choose the light before it fills
    // the closure. A handler that cannot tell says true.
    virtual bool ReadsLightSample() const { return true; }
    // The optional parts of the shading record (ShadingRecordParts.h) that
    // filling a closure, an opacity or a transmission closure may read: a
    // kernel's fill leaves out the others. A handler that cannot tell says
    // kRecordAll.
    virtual unsigned RecordReads() const { return kRecordAll; }
    // The closures the handler fills without running a plan
    // (BakedClosures.h), for a kernel to copy them itself; null (the default)
    // where every closure runs its material's plan. The table lives as long
    // as the handler.
    virtual const BakedClosures *Baked() const { return nullptr; }

    // After parameter value edits: refreshes the process-wide parameter block
    // and uploads it to the resource's device block (without one the plans
    // read the host block, and the refresh is enough). False (logged by the
    // upload) when the block does not fit. Handlers that keep parameter
    // records of their own re-read them here too.
    virtual bool RefreshParameters(compute::Stream &stream) const;

    const DeviceResource *Resource() const { return resource; }

protected:
    MaterialHandler() = default;
    // Set by Create before Build.
    const DeviceResource *resource = nullptr;
};

} // namespace orvane
