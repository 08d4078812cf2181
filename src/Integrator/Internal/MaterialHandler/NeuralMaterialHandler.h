#pragma once
// The material handler that shades every material from learned latent data
// instead of its shader graph: a latent pyramid over the material's uv space
// (one, or one per UDIM tile) or a three-level spatial hash grid over the
// object-space position, decoded per hit by a small fixed network into
// standard-surface parameters (NeuralMaterialDecoder.h).
//
// Build first bakes every material (NeuralMaterialBake.h), then finds each
// material's latent files by its content hash in the latent folder
// (NeuralMaterialHandlerFiles.h for the names and formats) and loads them
// into the handler's bindless array, one NeuralMaterial record per material
// in table order. The handler factory never picks this handler; construct it
// and call Build.
//
// Loading is defensive: every file a material needs must open and hold the
// floats the decoder reads (a full pyramid, a full hash-grid level), and the
// material's slots must fit the 65,536 bindless slots; otherwise the
// material is skipped with a warning (record {0, 0, 0, 0}, no slots used) and
// the others still load. A material without latent data (not found, or
// skipped) is decoded from zero latent channels with its coordinate
// features, so it shades as the network's base material and never reads
// another material's latents.

#include "Integrator/Internal/MaterialHandler/MaterialHandler.h"
#include "Integrator/Internal/MaterialHandler/NeuralMaterialBake.h"
#include "Integrator/Internal/MaterialHandler/NeuralMaterialDecoder.h"
#include "Integrator/Internal/MaterialHandler/NeuralMaterialHandlerLatent.h"

#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/Buffer.h>
#include <orvane/compute/Image.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvane {

// Where the handler finds its files. Folder paths end with a separator.
struct NeuralMaterialSettings {
    std::string latentFolder = "neural_materials/";
    // Where Build's bake writes its bake files; empty: the per-user private
    // folder "neural_bake" of the cache folder (bake::MakeBakeContext).
    std::string bakeFolder;
    // Samples of each baked mesh (bake::BakeContext::samplesPerMesh).
    uint32_t bakeSamples = bake::kDefaultBakeSamples;
    // Trained decoder weights (see decoder::LoadNetworkWeights); empty, or a
    // file that does not load, gives the built-in untrained table.
    std::string weightFile;
};

class NeuralMaterialHandler : public MaterialHandler {
public:
    using MaterialHandler::FillSurfaceClosure;

    static constexpr size_t kBindlessSlots = 65536;

    explicit NeuralMaterialHandler(NeuralMaterialSettings settings = {});

    // Decodes the hit's latent into the closure (weight 1, the normal, the
    // four colors and the other standard-surface members) and returns the
    // standard-surface BSDF type. u is not used. A material index outside
    // the table leaves the closure unchanged and returns 0.
    uint FillSurfaceClosure(float2 u, const ShaderGlobals &sg, const uint &materialIndex,
                            SurfaceClosure *closure) const override;
    // Bakes, then loads the latent data of resource->shading.materials. Also points
    // the handler at `resource`. Building again replaces the bindless array
    // and the records.
    void Build(compute::Device &device, compute::Stream &stream, const DeviceResource *resource) override;
    void FillSurfaceClosures(uint materialIndex, const MaterialBatch &batch, PlanWorkspace &workspace) const override;
    // Neural materials are opaque: (1, 1, 1).
    float3 EvaluateOpacity(uint materialIndex, const ShaderGlobals &sg, float2 u, bool flag = false) const override;
    // Neural materials have no stand-alone transmission: unchanged.
    void FillTransmissionClosure(uint materialIndex, const ShaderGlobals &sg, float2 u,
                                 TransmissionClosure &transmission) const override;
    size_t MaterialCount() const override { return records.size(); }
    // A decoded closure depends on the latent alone.
    bool ReadsLightSample() const override { return false; }

    // The record of a material as loaded (null outside the table), and
    // whether its latent data loaded.
    const NeuralMaterial *Record(uint materialIndex) const;
    bool HasLatents(uint materialIndex) const;
    // The handler's bindless array (empty before Build).
    compute::BindlessArrayView Bindless() const { return bindlessArray ? bindlessArray->view() : compute::BindlessArrayView{}; }
    const decoder::NetworkWeights &Weights() const { return weights; }
    // The latent a hit of the material decodes (zero channels for a
    // material without latent data; all zero outside the table).
    decoder::Latent HitLatent(uint materialIndex, const ShaderGlobals &sg) const;

protected:
    // Loads the latent pyramid `path` at counter value `slot` (textures 3 slot
    // .. 3 slot + 2). False, with nothing placed, when the file does not hold
    // a full pyramid.
    bool LoadLUTToBindless(compute::Device &device, compute::Stream &stream, uint slot, const std::string &path,
                           compute::BindlessArray &bindless);
    // Loads the hash-grid table `path` at counter value `slot` (buffer part).
    // False, with nothing placed, when the file does not hold a full level.
    bool LoadBinaryToBindless(compute::Device &device, compute::Stream &stream, uint slot, const std::string &path,
                              compute::BindlessArray &bindless);

private:
    // The files of one material in load order and its record; false when the
    // base file is missing.
    struct Plan;
    bool PlanMaterial(uint64_t hash, Plan &plan) const;

    NeuralMaterialSettings settings;
    std::map<std::string, compute::Buffer<float>> binaryBuffers;
    std::map<std::string, compute::Image<float>> lutImages;
    compute::Buffer<NeuralMaterial> materialBuffer; // empty for an empty table
    // Held by pointer: the array is only ever made with its slot count.
    std::unique_ptr<compute::BindlessArray> bindlessArray;
    std::vector<NeuralMaterial> records;
    std::vector<uint8_t> loaded;
    decoder::NetworkWeights weights;
};

} // namespace orvane
