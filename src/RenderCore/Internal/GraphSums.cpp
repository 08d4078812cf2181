#include "RenderCore/Internal/GraphSums.h"

#include "Internal/ImageKernels/SharedKernels.h"

namespace orvane {

using namespace compute;

void GraphSums::SaveAndNormalize(const DeviceResource &resource, const std::unordered_set<std::string> &names,
                                 Stream &stream) {
    std::vector<Run> previous = std::move(runs);
    runs.clear();
    held = false;
    if (!resource.film.aovBuffer || !resource.film.pixelWeights) return;
    const size_t n = resource.film.pixelWeights->size();
    const SharedKernels *kernels = SharedKernels::Manager();
    for (const std::string &name : names) {
        const auto it = resource.film.aovs.find(name);
        if (it == resource.film.aovs.end()) continue;
        const AOV &aov = it->second;
        const bool ownSize = aov.width != 0u && aov.height != 0u;
        if (ownSize || aov.normalization != AOV_NORMALIZATION::PIXEL_WEIGHT || aov.isCryptomatte) continue;
        if (aov.offset + n > resource.film.aovBuffer->size()) continue;
        Run run{name, aov.offset, {}};
        // The copy of the previous call when it has the size: no allocation
        // per frame.
        for (Run &old : previous)
            if (old.name == name && old.sums.size() == n) run.sums = std::move(old.sums);
        if (!run.sums) run.sums = Buffer<float4>{n};
        const BufferView<float4> view = resource.film.aovBuffer->view(aov.offset, n);
        stream << run.sums.view().copy_from(view)
               << kernels->Normalize(view, resource.film.pixelWeights->view(), AOV_NORMALIZATION::PIXEL_WEIGHT);
        runs.push_back(std::move(run));
    }
    held = !runs.empty();
}

void GraphSums::Finish(const DeviceResource &resource, Stream &stream) {
    if (!held) return;
    const SharedKernels *kernels = SharedKernels::Manager();
    for (const Run &run : runs) {
        const BufferView<float4> view = resource.film.aovBuffer->view(run.offset, run.sums.size());
        if (PostProcessed(run.name))
            stream << kernels->Unnormalize(view, resource.film.pixelWeights->view(), AOV_NORMALIZATION::PIXEL_WEIGHT);
        else stream << view.copy_from(run.sums.view());
    }
}

void GraphSums::PutBack(const DeviceResource &resource, Stream &stream) {
    if (!held) return;
    if (resource.film.aovBuffer)
        for (const Run &run : runs)
            if (run.offset + run.sums.size() <= resource.film.aovBuffer->size())
                stream << resource.film.aovBuffer->view(run.offset, run.sums.size()).copy_from(run.sums.view());
    held = false;
}

} // namespace orvane
