// Division of large curves into scene curves of at most 65,536 strands.

#include "translator/CurveDivision.h"

#include "Internal/Logger.h"
#include "Scene/Curve.h"
#include "Scene/Scene.h"

#include <numeric>

namespace orvane::orvane_maya {

std::vector<std::string> AddToSceneWithDivision(Scene *scene, const std::shared_ptr<Curve> &curve) {
    std::vector<std::string> ids{curve->id};
    // A per-strand primvar that some batches left short (or long) would put
    // values on the wrong strands and cannot be cut 65,536 at a time.
    for (auto it = curve->primvars.begin(); it != curve->primvars.end();) {
        const Primvar &p = it->second;
        const bool matches = p.numElements == curve->strandSizes.size() && p.data.size() == p.numElements * p.ElementSize();
        if (p.varyingType == PrimvarVaryingType::Uniform && !matches) {
            logger::warning("curve {}: primvar \"{}\" has {} values for {} strands and is dropped", curve->id, it->first,
                            p.numElements, curve->strandSizes.size());
            it = curve->primvars.erase(it);
        } else {
            ++it;
        }
    }
    size_t taken = 0; // strands moved to pieces so far
    size_t pointsTaken = 0;
    for (size_t k = 0; curve->strandSizes.size() - taken > kCurveStrandLimit; ++k) {
        auto piece = std::make_shared<Curve>(curve->id + "_" + std::to_string(k));
        piece->materialId = curve->materialId;
        piece->SetVisibilityMask(curve->GetVisibilityMask());
        for (const auto &[name, primvar] : curve->primvars) {
            if (primvar.varyingType != PrimvarVaryingType::Uniform) continue;
            // Per-strand primvars hold one element per strand (the
            // collection drops any that do not).
            Primvar part(PrimvarVaryingType::Uniform, primvar.dataType, static_cast<uint32_t>(kCurveStrandLimit));
            const size_t size = primvar.ElementSize();
            if (size != 0)
                std::copy_n(primvar.data.begin() + static_cast<std::ptrdiff_t>(taken * size), kCurveStrandLimit * size,
                            part.data.begin());
            piece->primvars[name] = std::move(part);
        }
        const auto first = curve->strandSizes.begin() + static_cast<std::ptrdiff_t>(taken);
        piece->strandSizes.assign(first, first + static_cast<std::ptrdiff_t>(kCurveStrandLimit));
        const size_t points = std::accumulate(piece->strandSizes.begin(), piece->strandSizes.end(), size_t{0});
        const auto p = curve->controlPoints.begin() + static_cast<std::ptrdiff_t>(pointsTaken);
        piece->controlPoints.assign(p, p + static_cast<std::ptrdiff_t>(points));
        if (!curve->endPositions.empty()) {
            const auto e = curve->endPositions.begin() + static_cast<std::ptrdiff_t>(pointsTaken);
            piece->endPositions.assign(e, e + static_cast<std::ptrdiff_t>(points));
        }
        taken += kCurveStrandLimit;
        pointsTaken += points;
        scene->AddCurve(piece);
        ids.push_back(piece->id);
    }
    // The pieces are carved from the front once, in one move per array,
    // rather than piece by piece.
    if (taken > 0) {
        curve->strandSizes.erase(curve->strandSizes.begin(), curve->strandSizes.begin() + static_cast<std::ptrdiff_t>(taken));
        curve->controlPoints.erase(curve->controlPoints.begin(),
                                   curve->controlPoints.begin() + static_cast<std::ptrdiff_t>(pointsTaken));
        if (!curve->endPositions.empty())
            curve->endPositions.erase(curve->endPositions.begin(),
                                      curve->endPositions.begin() + static_cast<std::ptrdiff_t>(pointsTaken));
        for (auto &[name, primvar] : curve->primvars) {
            if (primvar.varyingType != PrimvarVaryingType::Uniform) continue;
            const size_t size = primvar.ElementSize();
            if (size != 0)
                primvar.data.erase(primvar.data.begin(), primvar.data.begin() + static_cast<std::ptrdiff_t>(taken * size));
            primvar.numElements -= static_cast<uint32_t>(taken);
        }
    }
    scene->AddCurve(curve);
    return ids;
}

} // namespace orvane::orvane_maya
