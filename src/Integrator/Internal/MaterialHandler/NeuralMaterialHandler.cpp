/*
 * Loads the latent data of neural materials at build time and decodes them into surface closures
 * at shading time. Build runs the bake, reads the network weights, then plans each material's
 * files, uploads them to consecutive bindless slots and stores one record per material. While
 * shading, HitLatent reads that record and fetches the latent, and FillSurfaceClosure decodes it
 * and fills the closure. Records, load flags and the device buffer share the material index, so a
 * skipped material keeps its entry with a default record. Build must have run before shading,
 * since lookups are refused while these tables are empty.
 */
#include "Integrator/Internal/MaterialHandler/NeuralMaterialHandler.h"

#include "Integrator/Internal/MaterialHandler/GraphMaterialInstance.h"
#include "Integrator/Internal/MaterialHandler/NeuralMaterialBake.h"
#include "Integrator/Internal/MaterialHandler/NeuralMaterialHandlerClosure.h"
#include "Integrator/Internal/MaterialHandler/NeuralMaterialHandlerFiles.h"
#include "Integrator/Internal/MaterialHandler/NeuralMaterialHash.h"
#include "Internal/Logger.h"
#include "Internal/Utility/FileUtils.h"
#include "Internal/Records/DeviceResource.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/ShaderGraph/ShaderNode.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <algorithm>

namespace orvane {

using compute::float4;

namespace {
constexpr uint32_t kMaxTiles = 100; // tile indices 0..99 per axis
constexpr uint64_t kPyramidBytes = neural::kPyramidFloats * sizeof(float);
constexpr uint64_t kHashGridBytes = neural::kHashGridFloats * sizeof(float);
} // namespace

// What PlanMaterial found for one material: its record, still without a starting slot, and its
// files in slot order. File k of the list goes to slot start + k.
struct NeuralMaterialHandler::Plan {
    struct File {
        std::string path;
        int tileX = -1; // a tile file: its indices, logged when it loads
        int tileY = -1;
    };
    NeuralMaterial record;
    std::vector<File> files;
};

NeuralMaterialHandler::NeuralMaterialHandler(NeuralMaterialSettings settings_)
    : settings{std::move(settings_)}, weights{decoder::DefaultNetworkWeights()} {}

// Decides the kind of latent data from which files exist. It only looks at names; Build checks the
// sizes afterwards.
bool NeuralMaterialHandler::PlanMaterial(uint64_t hash, Plan &plan) const {
    const std::string &folder = settings.latentFolder;
    const std::string base = neural::LatentFilePath(folder, hash);
    // The base file is required for every kind, also for tiles, where it stands in for the gaps.
    if (!utility::FileExists(base)) return false;
    bool tiled = false;
    // Only the tiles with indices 0 and 1 on each axis are probed here, which spares an untiled
    // material the full scan below.
    for (uint32_t b = 0; b < 2 && !tiled; ++b)
        for (uint32_t a = 0; a < 2 && !tiled; ++a) tiled = utility::FileExists(neural::LatentTilePath(folder, hash, a, b));

    // A "_0" file takes precedence over tiles. Its "_1" partner is not looked for here; if it is
    // absent, the size check in Build skips the material.
    if (utility::FileExists(neural::LatentFilePath(folder, hash, "_0"))) {
        plan.record.type = kNeuralTypeHashGrid;
        for (const char *suffix : {"", "_0", "_1"}) plan.files.push_back({neural::LatentFilePath(folder, hash, suffix)});
    } else if (tiled) {
        plan.record.type = kNeuralTypeTiles;
        // The extent is the highest index found plus one on each axis. Tiles (0,0) and (2,1) give
        // at least 3 by 2.
        for (uint32_t y = 0; y < kMaxTiles; ++y)
            for (uint32_t x = 0; x < kMaxTiles; ++x)
                if (utility::FileExists(neural::LatentTilePath(folder, hash, x, y))) {
                    plan.record.udimLevelX = std::max(plan.record.udimLevelX, x + 1);
                    plan.record.udimLevelY = std::max(plan.record.udimLevelY, y + 1);
                }
        // Fills the whole rectangle with x running fastest, so tile (x, y) is entry y * udimLevelX
        // + x. In a 3 by 2 set with tiles (0,0) and (2,1), the other four entries are the base
        // file; leaving them out would shift the later tiles to wrong slots.
        for (uint32_t y = 0; y < plan.record.udimLevelY; ++y)
            for (uint32_t x = 0; x < plan.record.udimLevelX; ++x) {
                const std::string tile = neural::LatentTilePath(folder, hash, x, y);
                if (utility::FileExists(tile)) plan.files.push_back({tile, static_cast<int>(x), static_cast<int>(y)});
                else plan.files.push_back({base});
            }
    } else {
        plan.record.type = kNeuralTypePyramid;
        plan.files.push_back({base});
    }
    return true;
}

void NeuralMaterialHandler::Build(compute::Device &device, compute::Stream &stream, const DeviceResource *resource_) {
    resource = resource_;
    // A missing resource or material list counts as zero materials, and the loop below then does
    // nothing.
    const size_t n = resource && resource->shading.materials ? resource->shading.materials->size() : 0;

    // The bake takes its settings explicitly; the process-wide shader
    // settings stay as they are for render cores compiling meanwhile.
    bake::BakeMaterials(device, resource,
                        bake::MakeBakeContext(ShaderNode::Settings(), settings.bakeFolder, settings.bakeSamples));

    // Reset first, because a failed load leaves the weights as they are: a second Build would
    // otherwise go on with those of the first.
    weights = decoder::DefaultNetworkWeights();
    if (!settings.weightFile.empty() && !decoder::LoadNetworkWeights(settings.weightFile, weights))
        logger::warning("neural materials decode with the built-in untrained weights");

    bindlessArray = std::make_unique<compute::BindlessArray>(kBindlessSlots);
    // Sized for all materials up front, so that skipping one does not shift the index of the next.
    records.assign(n, NeuralMaterial{});
    loaded.assign(n, 0);
    // The next free slot, counted in files. A pyramid file at c takes the three texture slots from
    // 3c on, a hash grid file the single buffer slot c.
    uint32_t c = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const auto *instance = dynamic_cast<const GraphMaterialInstance *>((*resource->shading.materials)[i]);
        const std::shared_ptr<const GraphMaterial> material = instance ? instance->GetMaterial() : nullptr;
        if (!material) {
            logger::warning("neural material {}: not a graph material; skipped", i);
            continue;
        }
        const uint64_t hash = bake::HashMaterial(material.get());
        logger::message("material {}: {}->{}", i, material->Name(), hash);
        Plan plan;
        if (!PlanMaterial(hash, plan)) {
            logger::warning("this material {} is not baked!", material->Name());
            continue;
        }
        const bool grid = plan.record.type == kNeuralTypeHashGrid;
        // Computed in 64 bits so that the test cannot wrap. One pyramid file at c = 5 has last = 5
        // and needs texture slot 17; a hash grid at c = 5 has three files and ends at slot 7. A
        // successful plan has at least one file, so the subtraction is sound.
        const uint64_t last = uint64_t{c} + plan.files.size() - 1;
        if ((grid ? last : 3 * last + 2) >= kBindlessSlots) {
            logger::warning("neural material {}: its latent files need more than the {} bindless slots; skipped",
                            material->Name(), kBindlessSlots);
            continue;
        }
        const uint64_t needed = grid ? kHashGridBytes : kPyramidBytes;
        // All files are checked before the first upload, so that a short one among many tiles is
        // found before any slot is filled.
        const auto bad = std::find_if(plan.files.begin(), plan.files.end(),
                                      [&](const Plan::File &f) { return !neural::FileHasBytes(f.path, needed); });
        if (bad != plan.files.end()) {
            logger::warning("neural material {}: latent file {} cannot be read or holds fewer than {} bytes; skipped",
                            material->Name(), bad->path, needed);
            continue;
        }
        const uint32_t start = c;
        bool ok = true;
        for (const Plan::File &file : plan.files) {
            if (file.tileX >= 0) logger::message("load {},{} with file {}", file.tileX, file.tileY, file.path);
            ok = grid ? LoadBinaryToBindless(device, stream, c, file.path, *bindlessArray)
                      : LoadLUTToBindless(device, stream, c, file.path, *bindlessArray);
            if (!ok) {
                logger::warning("neural material {}: latent file {} could not be loaded; skipped", material->Name(),
                                file.path);
                break;
            }
            ++c;
        }
        if (!ok) {
            // Slots placed so far stay unreferenced; the next material reuses them.
            c = start;
            continue;
        }
        // Kept in files, not in texture slots: the factor of three is applied where the textures
        // are placed.
        plan.record.mapStartingId = start;
        records[i] = plan.record;
        // Set only after every file of the material is in place, so HasLatents does not report a
        // partial load.
        loaded[i] = 1;
    }

    // A buffer of no records cannot exist; an empty table keeps no buffer.
    materialBuffer = n ? compute::Buffer<NeuralMaterial>{n} : compute::Buffer<NeuralMaterial>{};
    if (n) stream << materialBuffer.copy_from(records.data()) << compute::synchronize();
}

// Uploads one pyramid file as one image per level. The levels lie one after the other in the file,
// each with half the side of the one before and three floats per texel.
bool NeuralMaterialHandler::LoadLUTToBindless(compute::Device &device, compute::Stream &stream, uint slot,
                                              const std::string &path, compute::BindlessArray &bindless) {
    logger::message("emplace {} at slot {}", path, slot);
    std::vector<float> data;
    if (!neural::ReadFloatFile(path, kPyramidBytes, data, neural::kPyramidFloats)) return false;
    size_t o = 0;
    for (uint32_t l = 0; l < neural::kPyramidLevels; ++l) {
        const uint32_t r = neural::kPyramidSide >> l;
        std::vector<float4> texels(size_t{r} * r);
        for (size_t t = 0; t < texels.size(); ++t)
            texels[t] = float4{data[o + 3 * t], data[o + 3 * t + 1], data[o + 3 * t + 2], 1.0f};
        compute::Image<float> image =
            device.create_image<float>(compute::PixelStorage::FLOAT4, compute::uint2{r, r}, 1u);
        // The texels live for one pass of the loop, so the copy is synchronized before they go
        // away.
        stream << image.copy_from(texels.data()) << compute::synchronize();
        // The slot is part of the key because the base file can fill several tiles of one
        // material; with the path alone, a later upload would replace an image that an earlier
        // slot still refers to.
        const std::string key = path + "_" + std::to_string(slot) + "_" + std::to_string(l);
        const auto it = lutImages.insert_or_assign(key, std::move(image)).first;
        // Refers to the image in the map, which owns it from here on, since the local one has been
        // moved from. Slot 5 at level 2 is texture 17, in line with the range check in Build,
        // which allows three levels per file.
        bindless.emplace_on_update(size_t{slot} * 3 + l, it->second, compute::TextureSampler::linear_point_edge());
        o += 3 * texels.size();
    }
    stream << bindless.update() << compute::synchronize();
    return true;
}

bool NeuralMaterialHandler::LoadBinaryToBindless(compute::Device &device, compute::Stream &stream, uint slot,
                                                 const std::string &path, compute::BindlessArray &bindless) {
    logger::message("emplace binary {} at slot {}", path, slot);
    std::vector<float> data;
    if (!neural::ReadFloatFile(path, kHashGridBytes, data) || data.empty()) return false;
    compute::Buffer<float> buffer = device.create_buffer<float>(data.size());
    // This copy is not waited for at once; the data stay alive until the synchronize that follows
    // the bindless update.
    stream << buffer.copy_from(data.data());
    const auto it = binaryBuffers.insert_or_assign(path + "_" + std::to_string(slot), std::move(buffer)).first;
    bindless.emplace_on_update(slot, it->second);
    stream << bindless.update() << compute::synchronize();
    return true;
}

// The pointer leads into the records, which the next Build reassigns, so it must not be kept
// across one. A skipped material gives its default record, not null; HasLatents tells the two
// apart.
const NeuralMaterial *NeuralMaterialHandler::Record(uint materialIndex) const {
    return materialIndex < records.size() ? &records[materialIndex] : nullptr;
}

bool NeuralMaterialHandler::HasLatents(uint materialIndex) const {
    return materialIndex < loaded.size() && loaded[materialIndex];
}

decoder::Latent NeuralMaterialHandler::HitLatent(uint materialIndex, const ShaderGlobals &sg) const {
    // An index outside the tables gives a zero latent. The buffer's size is checked as well as the
    // flags, because the record is read from the buffer.
    if (materialIndex >= loaded.size() || materialIndex >= materialBuffer.size()) return decoder::Latent{};
    const NeuralMaterial m = materialBuffer.read(materialIndex);
    // A material without latent data reads from no slot at all.
    const compute::BindlessArrayView view = loaded[materialIndex] ? Bindless() : compute::BindlessArrayView{};
    return neural::FetchLatent(m, view, sg.uv, sg.objectPosition);
}

uint NeuralMaterialHandler::FillSurfaceClosure(float2, const ShaderGlobals &sg, const uint &materialIndex,
                                               SurfaceClosure *closure) const {
    // Returns 0 and leaves the closure untouched when there is none or the index is out of range.
    // A material skipped by Build passes this test and is still decoded.
    if (!closure || materialIndex >= records.size() || materialIndex >= materialBuffer.size()) return 0u;
    const StandardMaterialParameters p = decoder::DecodeParameters(weights, HitLatent(materialIndex, sg));
    return neural::FillClosureFromParameters(p, sg, *closure);
}

// Handles the batch one point at a time through FillSurfaceClosure. The sample and type arrays are
// optional, while globals must hold a valid pointer for each point; a null closure yields type 0.
void NeuralMaterialHandler::FillSurfaceClosures(uint materialIndex, const MaterialBatch &batch,
                                                PlanWorkspace &) const {
    for (uint32_t i = 0; i < batch.count; ++i) {
        const float2 u = batch.u ? batch.u[i] : float2{0.0f, 0.0f};
        const uint type = FillSurfaceClosure(u, *batch.globals[i], materialIndex, batch.closures[i]);
        if (batch.bsdfTypes) batch.bsdfTypes[i] = type;
    }
}

// Reports full opacity for every material and point, so cutouts in a material's graph have no
// effect here.
float3 NeuralMaterialHandler::EvaluateOpacity(uint, const ShaderGlobals &, float2, bool) const {
    return float3{1.0f, 1.0f, 1.0f};
}

// Leaves the caller's transmission closure exactly as it was passed in.
void NeuralMaterialHandler::FillTransmissionClosure(uint, const ShaderGlobals &, float2, TransmissionClosure &) const {}

} // namespace orvane
