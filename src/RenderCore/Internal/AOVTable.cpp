/*
 * Turns AOV request strings into a table of records, with TableBuilder::Register handing out
 * offsets in one shared buffer back to back. Beauty comes first, plain and feature requests follow
 * in list order, and statistic requests wait until the list is done, because a statistic copies
 * the size of its source and needs that source in the table. What the post-processor, the denoise
 * setting and adaptive sampling need is added last at render size, where names already present
 * keep their record.
 */
#include "RenderCore/Internal/AOVTable.h"

#include "Internal/Logger.h"
#include "Internal/AOVNames.h"
#include "Internal/AOVRequests.h"
#include "RenderCore/PostProcessor.h"
#include "Internal/RenderSettings.h"
#include "Internal/SettingReads.h"

#include <unordered_set>

namespace orvane {

namespace {

// Light-path, feature and statistic AOVs that denoiser training reads.
const char *const denoiserTrainingAOVs[] = {
    "diffuse_d_*", "diffuse_d_*_mse", "diffuse_i_*", "diffuse_i_*_mse", "specular_d_*", "specular_d_*_mse",
    "specular_i_*", "specular_i_*_mse", "beauty_mse", "albedo@2", "albedo_mse@2", "roughness@2",
    "roughness_mse@2", "normal@2", "normal_mse@2", "depth@2", "depth_mse@2", "p@2", "p_mse@2",
    "motion_vector@2", "motion_vector_mse@2", "backward_motion_vector@2", "backward_motion_vector_mse@2",
};

struct PendingStatistic {
    AOVRequest request;
    int32_t statistic;
};

class TableBuilder {
public:
    TableBuilder(uint32_t width, uint32_t height) : width(width), height(height) {}

    // A render-size request for a known name is dropped; one with a size of its own replaces the
    // record, and the old run stays counted in elementCount. At 100 x 50, "beauty" takes offset 0
    // and 5000 elements; a feature at factor 2 then starts at 5000 and takes 200 x 100 = 20000,
    // which brings the count to 25000.
    void Register(const std::string &name, AOV_NORMALIZATION normalization, bool cryptomatte,
                  const std::string &rule, uint32_t w, uint32_t h) {
        const bool ownSize = w != 0u && h != 0u;
        if (!ownSize && table.aovs.count(name)) return;
        if (normalization == AOV_NORMALIZATION::PIXEL_WEIGHT && ownSize)
            normalization = AOV_NORMALIZATION::OWN_WEIGHT; // the weight buffer has the render size
        AOV aov;
        aov.name = name;
        aov.offset = table.elementCount;
        aov.isCryptomatte = cryptomatte;
        aov.normalization = normalization;
        aov.isCustom = rule.empty() && name != "beauty" && ParseAOVType(name) == AOV_NOT_FEATURE;
        aov.lightPathRule = rule;
        // Stays 0 for a render-size AOV, so a statistic that copies both values gets the render
        // size as well.
        aov.width = w;
        aov.height = h;
        table.aovs[name] = std::move(aov);
        // Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits.
        table.elementCount += ownSize ? uint64_t{w} * h : uint64_t{width} * height;
    }
    bool Has(const std::string &name) const { return table.aovs.count(name) != 0; }
    AOV &At(const std::string &name) { return table.aovs.at(name); }

    AOVTable table;
    const uint32_t width, height;
};

} // namespace

AOVTable BuildAOVTable(std::vector<std::string> &requested, const RenderSettings &settings,
                       const PostProcessor *processor, uint32_t width, uint32_t height) {
    TableBuilder b(width, height);
    b.Register("beauty", AOV_NORMALIZATION::PIXEL_WEIGHT, false, "", 0u, 0u);

    if (SettingBool(settings, "DenoiserX", false)) {
        // A snapshot of the names before appending; the appended ones reach the loop below and the
        // caller's vector.
        const std::unordered_set<std::string> present(requested.begin(), requested.end());
        for (const char *name : denoiserTrainingAOVs)
            if (!present.count(name)) requested.emplace_back(name);
    }

    std::vector<PendingStatistic> pending;
    for (const std::string &request : requested) {
        const AOVRequest parsed = SplitAOVRequest(request);
        const std::string &name = parsed.base;
        // Without a size the factor is 0, hence w = h = 0, which Register reads as the render
        // size.
        const uint32_t factor = parsed.sized ? static_cast<uint32_t>(std::stoul(parsed.size)) : 0u;
        const uint32_t w = factor * width, h = factor * height;
        if (parsed.statistic != 0) {
            // Held back because the source may stand later in the list, as when "albedo_mse@2"
            // precedes "albedo@2".
            pending.push_back({parsed, parsed.statistic});
            b.table.varianceNeeded = true;
            continue;
        }
        if (IsFeatureAOV(name)) {
            const FEATURE_AOV_TYPE type = ParseAOVType(name);
            const bool cryptomatte = type == AOV_CRYPTO_PRIM || type == AOV_CRYPTO_MAT;
            if (const std::string problem = AOVRequestSizeProblem(name, factor); !problem.empty()) {
                logger::error("AOV \"{}\" refused: {}", request, problem);
                continue;
            }
            b.Register(AOVName(type),
                       type == AOV_BACKWARD_MOTION_VECTOR ? AOV_NORMALIZATION::OWN_WEIGHT
                                                          : AOV_NORMALIZATION::PIXEL_WEIGHT,
                       false, "", w, h);
            // The record registered above has the cryptomatte flag off; the three rank layers
            // carry it.
            if (cryptomatte)
                for (int rank = 0; rank < 3; ++rank)
                    b.Register(CryptomatteAuxName(type, rank), AOV_NORMALIZATION::PIXEL_WEIGHT, true, "", w, h);
            continue;
        }
        const std::string rule = name.find('_') != std::string::npos ? name : std::string();
        b.Register(AOVName(name), AOV_NORMALIZATION::PIXEL_WEIGHT, false, rule, w, h);
    }

    for (const PendingStatistic &entry : pending) {
        const std::string source = AOVName(entry.request.source);
        if (!b.Has(source)) continue;
        const uint32_t w = b.At(source).width, h = b.At(source).height;
        const std::string name = AOVName(entry.request.base);
        b.Register(name, AOV_NORMALIZATION::OWN_WEIGHT, false, "", w, h);
        const std::string aux = name + "_aux";
        // Own-size registrations replace, so without this check a repeated request would give the
        // companion a second run.
        if (!b.Has(aux)) b.Register(aux, AOV_NORMALIZATION::NONE, false, "", w, h);
        // Looked up after both registrations, since an own-size one overwrites the record and with
        // it the links set here.
        AOV &record = b.At(name);
        record.statistic = entry.statistic;
        record.statisticSource = source;
        record.auxOffset = b.At(aux).offset;
    }

    if (processor) {
        std::unordered_set<std::string> required;
        processor->GetRequiredAOVs(required);
        for (const std::string &n : required)
            b.Register(AOVName(n), AOV_NORMALIZATION::PIXEL_WEIGHT, false,
                       n.find('_') != std::string::npos ? n : std::string(), 0u, 0u);
    }

    if (settings.postProcess.denoise) {
        b.Register(AOVName(AOV_ALBEDO), AOV_NORMALIZATION::PIXEL_WEIGHT, false, "", 0u, 0u);
        b.Register(AOVName(AOV_NORMAL), AOV_NORMALIZATION::PIXEL_WEIGHT, false, "", 0u, 0u);
    }

    if (settings.adaptiveSampling()) {
        b.table.varianceNeeded = true;
        // A record that a request has already created keeps its offset and links.
        if (!b.Has("beauty_var")) {
            b.Register("beauty_var", AOV_NORMALIZATION::OWN_WEIGHT, false, "", 0u, 0u);
            if (!b.Has("beauty_var_aux")) b.Register("beauty_var_aux", AOV_NORMALIZATION::NONE, false, "", 0u, 0u);
            AOV &record = b.At("beauty_var");
            record.statistic = 1;
            record.statisticSource = "beauty";
            record.auxOffset = b.At("beauty_var_aux").offset;
        }
    }
    // A member is not moved implicitly on return; without std::move the whole map would be copied.
    return std::move(b.table);
}

} // namespace orvane
