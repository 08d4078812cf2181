/*
 * Finds the AOVs that hold a statistic of another AOV and builds the kernel that updates them.
 * CollectVarianceTargets resolves each to its source, auxiliary and variance offsets and groups
 * the results by source size. BuildVarianceKernel takes one list of targets and updates them all
 * at the same element index, so targets of different sizes cannot share a dispatch.
 */
#include "Integrator/Internal/Kernels/Film/VarianceKernels.h"

#include <algorithm>

namespace orvane {

using namespace compute;

namespace {

// Registration order is buffer order: the render core lays the AOVs out one
// after the other as it registers them.
std::vector<const AOV *> InRegistrationOrder(const DeviceFilm &film) {
    // The pointers refer to entries of film.aovs and hold only while the registry keeps those
    // entries.
    std::vector<const AOV *> records;
    records.reserve(film.aovs.size());
    for (const auto &[name, aov] : film.aovs) records.push_back(&aov);
    std::sort(records.begin(), records.end(), [](const AOV *a, const AOV *b) { return a->offset < b->offset; });
    return records;
}

} // namespace

std::map<std::pair<uint32_t, uint32_t>, std::vector<VarianceTarget>> CollectVarianceTargets(
    const DeviceFilm &film) {
    std::map<std::pair<uint32_t, uint32_t>, std::vector<VarianceTarget>> groups;
    for (const AOV *v : InRegistrationOrder(film)) {
        if (v->statistic == 0) continue;
        // The source is looked up by name; a statistic whose source is not registered yields no
        // target.
        const auto source = film.aovs.find(v->statisticSource);
        if (source == film.aovs.end()) continue;
        const AOV &s = source->second;
        VarianceTarget t;
        t.sourceOffset = static_cast<uint32_t>(s.offset);
        t.auxOffset = static_cast<uint32_t>(v->auxOffset);
        t.varianceOffset = static_cast<uint32_t>(v->offset);
        t.varianceKind = static_cast<uint32_t>(v->statistic);
        t.width = s.width;
        t.height = s.height;
        // Sorted input makes the targets within each group follow buffer order too.
        groups[{t.width, t.height}].push_back(t);
    }
    return groups;
}

// Returns the first match in buffer order, or 0 when beauty or a statistic of it is missing.
uint64_t BeautyVarianceOffset(const DeviceFilm &film) {
    for (const AOV *v : InRegistrationOrder(film))
        if (v->statistic != 0 && v->statisticSource == "beauty" && film.aovs.count("beauty")) return v->offset;
    return 0;
}

// The dispatch extent must equal the targets' size, because its width serves as the row length: at
// width 200, thread (5, 2) addresses element 405 of each AOV.
Shader<2, uint32_t> BuildVarianceKernel(const Device &device, const DeviceFilm *film,
                                        std::vector<VarianceTarget> targets, bool atIntegratorResolution,
                                        const Buffer<int32_t> *convergenceMask) {
    return device.compile<2>([film, targets = std::move(targets), atIntegratorResolution,
                              convergenceMask](uint32_t f) {
        const uint2 p = dispatch_id().xy();
        const uint64_t idx = uint64_t{p.y} * dispatch_size_x() + p.x;
        // The size test keeps elements past the end of the mask from being read; they are updated
        // as if unmarked. A value of 1 leaves all targets of the pixel unchanged.
        if (convergenceMask && idx < convergenceMask->size() && convergenceMask->read(idx) == 1) return;
        const BufferView<float4> aov = film->aovBuffer->view();
        for (const VarianceTarget &t : targets) {
            const float4 s = aov.read(t.sourceOffset + idx);
            float4 a = aov.read(t.auxOffset + idx);
            float4 v = aov.read(t.varianceOffset + idx);
            // The frame argument matters only in this branch. At an AOV's own resolution the
            // update reports by its return value whether to store, and false leaves both the
            // auxiliary and the variance element as they were.
            if (atIntegratorResolution) UpdateVariance(s, a, v, f, t.varianceKind);
            else if (!UpdateVarianceOwnResolution(s, a, v, t.varianceKind)) continue;
            aov.write(t.auxOffset + idx, a);
            aov.write(t.varianceOffset + idx, v);
        }
    });
}

} // namespace orvane
