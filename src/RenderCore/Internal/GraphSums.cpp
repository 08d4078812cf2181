/*
 * Copies runs of the AOV buffer aside on the device, exchanges sums for means around a graph run
 * and brings the sums back afterwards. SaveAndNormalize opens the cycle and sets `held`, Finish
 * follows the graph and leaves it set, and PutBack closes the cycle by clearing it; while it is
 * false the latter two do nothing. The work is put on the caller's stream, so it takes effect in
 * the order of these calls.
 */
#include "RenderCore/Internal/GraphSums.h"

#include "Internal/ImageKernels/SharedKernels.h"

namespace orvane {

using namespace compute;

void GraphSums::SaveAndNormalize(const DeviceFilm &film, const std::unordered_set<std::string> &names,
                                 Stream &stream) {
    // The old runs are set aside so that their buffers can be taken over below; those not taken
    // are freed on return.
    std::vector<Run> previous = std::move(runs);
    runs.clear();
    held = false;
    if (!film.aovBuffer || !film.pixelWeights) return;
    const size_t n = film.pixelWeights->size();
    const SharedKernels *kernels = SharedKernels::Manager();
    for (const std::string &name : names) {
        const auto it = film.aovs.find(name);
        if (it == film.aovs.end()) continue;
        const AOV &aov = it->second;
        if (aov.HasCustomResolution() || aov.normalization != AOV_NORMALIZATION::PIXEL_WEIGHT || aov.isCryptomatte) continue;
        // The whole run must fit: offset 200 with 100 pixels needs a buffer of at least 300
        // elements.
        if (aov.offset + n > film.aovBuffer->size()) continue;
        Run run{name, aov.offset, {}};
        // The copy of the previous call when it has the size: no allocation
        // per frame.
        for (Run &old : previous)
            if (old.name == name && old.sums.size() == n) run.sums = std::move(old.sums);
        if (!run.sums) run.sums = Buffer<float4>{n};
        const BufferView<float4> view = film.aovBuffer->view(aov.offset, n);
        // The copy must come first, because Normalize overwrites the same view.
        stream << run.sums.view().copy_from(view)
               << kernels->Normalize(view, film.pixelWeights->view(), AOV_NORMALIZATION::PIXEL_WEIGHT);
        runs.push_back(std::move(run));
    }
    held = !runs.empty();
}

void GraphSums::Finish(const DeviceFilm &film, Stream &stream) {
    if (!held) return;
    const SharedKernels *kernels = SharedKernels::Manager();
    for (const Run &run : runs) {
        const BufferView<float4> view = film.aovBuffer->view(run.offset, run.sums.size());
        // A mean of 0.5 at weight 8 becomes a sum of 4 in the AOV buffer, while run.sums still
        // holds the integrator's own sum for PutBack.
        if (PostProcessed(run.name))
            stream << kernels->Unnormalize(view, film.pixelWeights->view(), AOV_NORMALIZATION::PIXEL_WEIGHT);
        else stream << view.copy_from(run.sums.view());
    }
}

void GraphSums::PutBack(const DeviceFilm &film, Stream &stream) {
    if (!held) return;
    // Checked again because the buffer may have changed since the save; a run that no longer fits
    // is skipped.
    if (film.aovBuffer)
        for (const Run &run : runs)
            if (run.offset + run.sums.size() <= film.aovBuffer->size())
                stream << film.aovBuffer->view(run.offset, run.sums.size()).copy_from(run.sums.view());
    held = false;
}

} // namespace orvane
