/*
 * Bakes graph materials that hold a noise node into sample files. BakeMaterials walks the material
 * table and hands each index to BakeMaterial, which derives the file path from the material's
 * hash, stops if that file exists and otherwise looks for a noise node and a mesh that uses the
 * material. Bake3DMaterial then checks the mesh, compiles the closure plan with the context's
 * settings, runs the kernel over the samples and writes the results read back. MakeBakeContext
 * comes first, since its settings, folder and sample count steer each of these steps.
 */
#include "Integrator/Internal/MaterialHandler/NeuralMaterialBake.h"

#include "Integrator/Internal/MaterialHandler/GraphMaterialInstance.h"
#include "Integrator/Internal/MaterialHandler/NeuralMaterialBakeKernel.h"
#include "Integrator/Internal/MaterialHandler/NeuralMaterialHash.h"
#include "Integrator/Internal/MaterialHandler/PlanBinding.h"
#include "Internal/Logger.h"
#include "Internal/Utility/FileUtils.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Records/GeometryRecords.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/ShaderGraph/PlanBuilder.h"
#include "Scene/ShaderGraph/ShaderNode.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <unordered_set>
#include <vector>

namespace bake {

using orvane::compute::float3;

namespace {

// Takes the bytes by shifting, lowest first, so the result does not depend on the byte order of
// the host.
uint64_t Fnv1a64(uint32_t v) noexcept {
    uint64_t h = 0xcbf29ce484222325ull;
    for (int i = 0; i < 4; ++i) {
        h ^= (v >> (8 * i)) & 0xFFu;
        h *= 0x100000001b3ull;
    }
    return h;
}

// Why the mesh's device data cannot be baked, or empty: every vertex index
// must lie inside the positions, and a mesh whose flags name uvs, normals or
// tangents needs the attributes of every triangle.
std::string MeshProblem(const orvane::MeshEntity &entity, const Bake3DInputs &mesh) {
    // With no triangles there is no surface to sample, so this is refused before the index checks,
    // which would pass trivially on an empty list.
    if (mesh.triangleCount == 0) return "it has no triangles";
    const size_t n = mesh.positions.size();
    for (size_t t = 0; t < mesh.triangles.size(); ++t) {
        const orvane::compute::Triangle &tri = mesh.triangles[t];
        if (tri.i0 >= n || tri.i1 >= n || tri.i2 >= n)
            return "triangle " + std::to_string(t) + " names a vertex beyond its " + std::to_string(n) + " positions";
    }
    // Attributes are stored per triangle corner, not per vertex: 10 triangles need 30 entries. The
    // product is taken in size_t so that a large triangle count does not wrap in 32 bits. A mesh
    // with none of the three flags passes with an empty table.
    const uint32_t attributes =
        orvane::MESH_ATTRIBUTE_UV | orvane::MESH_ATTRIBUTE_NORMAL | orvane::MESH_ATTRIBUTE_TANGENT;
    if ((entity.meshFlags & attributes) && mesh.attributes.size() < size_t{mesh.triangleCount} * 3u)
        return "it has " + std::to_string(mesh.attributes.size()) + " vertex attributes for " +
               std::to_string(mesh.triangleCount) + " triangles";
    return {};
}

} // namespace

uint64_t CoordHash::operator()(const Coord &c) const noexcept {
    const uint64_t a = Fnv1a64(c.first), b = Fnv1a64(c.second);
    // The shifts and the constant make the order of the pair matter and keep equal halves from
    // cancelling; a plain a ^ b would send every pair (x, x) to 0.
    return a ^ (b + 0x9e3779b9ull + (a << 6) + (a >> 2));
}

BakeContext MakeBakeContext(const orvane::ShaderSettings &current, std::string bakeFolder,
                            uint32_t samplesPerMesh) {
    // The settings are copied into the context, so switching "jit" on below leaves the caller's
    // object as it was. A request for 0 samples becomes 1.
    BakeContext context{current, std::move(bakeFolder), std::clamp(samplesPerMesh, 1u, kMaxBakeSamples)};
    context.settings.jit = true;
    if (context.samplesPerMesh != samplesPerMesh)
        orvane::logger::warning("bake: {} samples per mesh is outside 1 to {}; {} are taken", samplesPerMesh,
                                kMaxBakeSamples, context.samplesPerMesh);
    if (context.bakeFolder.empty()) {
        // The separator is appended because BakeFilePath joins by plain concatenation. A failure
        // here is caught and leaves the folder empty, which BakeMaterials later refuses.
        try {
            context.bakeFolder = orvane::utility::GetTempSubdirectory("neural_bake").string() + "/";
        } catch (const std::exception &e) {
            orvane::logger::error("bake: no bake folder: {}", e.what());
        }
    }
    return context;
}

std::string BakeFilePath(const std::string &folder, uint64_t hash) {
    // The folder must already end with a separator: "out/" with hash 7 gives "out/mat_7.ksmat",
    // while "out" would give "outmat_7.ksmat".
    return folder + "mat_" + std::to_string(hash) + ".ksmat";
}

void BakeMaterials(orvane::compute::Device &device, const orvane::DeviceResource *resource,
                   const BakeContext &context) {
    if (!resource || !resource->shading.materials) return;
    if (context.bakeFolder.empty()) {
        orvane::logger::error("bake: no bake folder is set; no material is baked");
        return;
    }
    // The table is read again before every step.
    for (uint32_t index = 0; index < resource->shading.materials->size(); ++index)
        BakeMaterial(device, resource, index, context);
}

void BakeMaterial(orvane::compute::Device &device, const orvane::DeviceResource *resource, uint32_t index,
                  const BakeContext &context) {
    // A missing table, a null entry and an instance of another type all end as a null pointer
    // here. GetMaterial can also return null, so one test on `material` covers every case.
    const auto *instance =
        resource && resource->shading.materials
            ? dynamic_cast<const orvane::GraphMaterialInstance *>((*resource->shading.materials)[index])
            : nullptr;
    const std::shared_ptr<const orvane::GraphMaterial> material = instance ? instance->GetMaterial() : nullptr;
    if (!material) {
        orvane::logger::warning("bake: material {} is not a graph material; skipped", index);
        return;
    }
    const uint64_t hash = HashMaterial(material.get());
    const std::string path = BakeFilePath(context.bakeFolder, hash);
    // The path depends on the hash alone, so a later material with an equal hash finds the file of
    // the first and is not baked again.
    if (orvane::utility::FileExists(path)) return;

    const std::unordered_set<std::string> noiseTypes{"composite_noise", "cell_noise"};
    for (const auto &[name, node] : material->Nodes()) {
        const auto *shaderNode = dynamic_cast<const orvane::ShaderNode *>(node.get());
        if (!shaderNode || !noiseTypes.count(shaderNode->TypeToken())) continue;
        // The first noise node decides: bake over the first mesh that uses the material.
        for (const auto &[meshId, entity] : resource->geometry.meshData.meshEntityRecords) {
            // First means first in the iteration order of the entity records. A failed bake
            // returns at once, without trying another mesh and without the closing message.
            if (entity.materialIdx != index) continue;
            if (!Bake3DMaterial(hash, path, device, resource, material, meshId, context)) return;
            break;
        }
        break;
    }
    // Also reached when the graph has no noise node or no mesh uses the material; no file has been
    // written then.
    orvane::logger::message("finish baking for material {}, hash={}", material->Name(), hash);
}

bool Bake3DMaterial(uint64_t hash, const std::string &path, orvane::compute::Device &device,
                    const orvane::DeviceResource *resource, const std::shared_ptr<const orvane::Material> &material,
                    const std::string &meshId, const BakeContext &context) {
    if (!resource || !material) return false;
    const auto &geometry = resource->geometry;
    // Triangles and positions are required, while attributes may be missing: their view then stays
    // empty, and MeshProblem decides from the mesh flags whether that is acceptable.
    const auto entity = geometry.meshData.meshEntityRecords.find(meshId);
    const auto triangles = geometry.meshTriangles.find(meshId);
    const auto positions = geometry.meshPositions.find(meshId);
    const auto attributes = geometry.meshVertexAttributes.find(meshId);
    if (entity == geometry.meshData.meshEntityRecords.end() || triangles == geometry.meshTriangles.end() ||
        !triangles->second || positions == geometry.meshPositions.end() || !positions->second) {
        orvane::logger::warning("bake: mesh {} has no device data; material {} not baked", meshId, material->Name());
        return false;
    }
    Bake3DInputs inputs;
    inputs.meshFlags = entity->second.meshFlags;
    inputs.triangles = triangles->second->view();
    inputs.triangleCount = static_cast<uint32_t>(inputs.triangles.size());
    inputs.positions = positions->second->view();
    if (attributes != geometry.meshVertexAttributes.end() && attributes->second)
        inputs.attributes = attributes->second->view();
    // Checked before the plan is compiled and the kernel dispatched, since the kernel is handed
    // these views and the indices in them.
    if (const std::string problem = MeshProblem(entity->second, inputs); !problem.empty()) {
        orvane::logger::warning("bake: mesh {} cannot be baked: {}; material {} not baked", meshId, problem,
                                material->Name());
        return false;
    }

    // The instance of this bake, whose closure plan the kernel runs: built
    // with the bake's settings ("jit" on), so unlinked inputs are constants.
    const std::unique_ptr<orvane::MaterialInstance> instance = material->CreateInstance(resource, material);
    if (!instance) {
        orvane::logger::error("bake: material {} has no instance to fill closures with; not baked", material->Name());
        return false;
    }
    orvane::ShaderDiagnostics diagnostics{material->Name()};
    orvane::PlanBuilder builder{material->Name() + " bake closure", &diagnostics, resource, &context.settings};
    builder.SetResult(instance->FillClosure(builder, builder.SampleU(), builder.Globals()));
    const orvane::ShaderPlan plan = builder.Finish();
    if (!plan.Valid()) {
        orvane::logger::error("bake: the closure of material {} cannot be compiled; not baked", material->Name());
        return false;
    }
    // The device block holds what was uploaded; slots this plan took since
    // (animated inputs) are only in the host block.
    orvane::ShadingPoint binding;
    orvane::BindPlanParameters(resource, binding);
    // Compares the bytes bound with the bytes the plan needs: with 256 bound and 272 required, the
    // last slots would lie beyond the device block, so the whole host block is bound instead.
    if (binding.parameterBytes < plan.RequiredParameterBytes()) {
        const std::vector<uint8_t> &host = orvane::ShaderNode::ParametersOf(resource).Data();
        binding.parameters = host.data();
        binding.parameterBytes = host.size();
    }

    const auto start = std::chrono::steady_clock::now();
    const uint32_t n = context.samplesPerMesh;
    // The kernel is given a pointer to the local `plan`, which therefore has to stay alive until
    // the synchronize below has returned.
    const Bake3DShader kernel =
        Bake3DKernel(device, Bake3DClosure{&plan, resource, binding.parameters, binding.parameterBytes});
    auto parameters = device.create_buffer<StandardMaterialParameters>(n);
    auto points = device.create_buffer<float3>(n);
    auto uvs = device.create_buffer<float3>(n);
    std::vector<StandardMaterialParameters> hostParameters(n);
    std::vector<float3> hostPoints(n), hostUVs(n);
    orvane::compute::Stream stream = device.create_stream();
    // The order matters: the dispatch fills the buffers, the copies bring them to the host
    // vectors, and synchronize waits for both. Without the wait the loop below could read vectors
    // that are not yet filled. The vectors are sized to n beforehand because copy_to receives bare
    // pointers.
    stream << kernel(entity->second, inputs.triangleCount, parameters.view(), points.view(), uvs.view(),
                     inputs.triangles, inputs.positions, inputs.attributes)
                  .dispatch(n)
           << parameters.copy_to(hostParameters.data()) << points.copy_to(hostPoints.data())
           << uvs.copy_to(hostUVs.data()) << orvane::compute::synchronize();

    BakeFile file;
    file.materialHash = hash;
    file.samples.resize(n);
    // The uv buffer holds float3 entries, of which only x and y go into the sample.
    for (uint32_t i = 0; i < n; ++i)
        file.samples[i] = BakeSample{hostPoints[i], {hostUVs[i].x, hostUVs[i].y}, hostParameters[i]};
    std::string error;
    if (!WriteBakeFile(path, file, error)) {
        orvane::logger::error("bake: material {} not baked: {}", material->Name(), error);
        return false;
    }
    // The time runs from kernel creation to the written file; compiling the closure plan is not
    // included.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    orvane::logger::debug("bake: material {} over mesh {}: {} samples in {:.3f} s, {}", material->Name(), meshId, n,
                          seconds, path);
    return true;
}

void BakeUVMaterial(uint64_t, const std::string &, orvane::compute::Device &, const orvane::DeviceResource *,
                    const std::shared_ptr<const orvane::Material> &) {}

} // namespace bake
