#include "Integrator/Internal/MaterialHandler/NeuralMaterialBake.h"

#include "Integrator/Internal/MaterialHandler/GraphMaterialInstance.h"
#include "Integrator/Internal/MaterialHandler/NeuralMaterialHash.h"
#include "Internal/Logger.h"
#include "Internal/Utility/FileUtils.h"
#include "Internal/Utility/Onb.h"
#include "Internal/Utility/PackedVertex.h"
#include "Internal/Utility/Random.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Records/GeometryRecords.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/ShaderGraph/ShaderNode.h"

#include <cmath>
#include <unordered_set>

namespace bake {

using orvane::compute::float2;
using orvane::compute::float3;

namespace {

uint64_t Fnv1a64(uint32_t v) noexcept {
    uint64_t h = 0xcbf29ce484222325ull;
    for (int i = 0; i < 4; ++i) {
        h ^= (v >> (8 * i)) & 0xFFu;
        h *= 0x100000001b3ull;
    }
    return h;
}

template <typename T>
T Interpolate(const float2 &b, const T &a0, const T &a1, const T &a2) noexcept {
    return (1.0f - b.x - b.y) * a0 + b.x * a1 + b.y * a2;
}

float MaxAbs(const float3 &v) noexcept { return std::fmax(std::fabs(v.x), std::fmax(std::fabs(v.y), std::fabs(v.z))); }

} // namespace

uint64_t CoordHash::operator()(const Coord &c) const noexcept {
    const uint64_t a = Fnv1a64(c.first), b = Fnv1a64(c.second);
    return a ^ (b + 0x9e3779b9ull + (a << 6) + (a >> 2));
}

BakeContext MakeBakeContext(const orvane::ShaderSettings &current, std::string bakeFolder) {
    BakeContext context{current, std::move(bakeFolder)};
    context.settings.jit = true;
    return context;
}

std::string BakeFilePath(const std::string &folder, uint64_t hash) {
    return folder + "mat_" + std::to_string(hash) + ".ksmat";
}

void BakeMaterials(orvane::compute::Device &device, const orvane::DeviceResource *resource,
                   const BakeContext &context) {
    if (!resource || !resource->shading.materials) return;
    // The table is read again before every step.
    for (uint32_t index = 0; index < resource->shading.materials->size(); ++index)
        BakeMaterial(device, resource, index, context);
}

void BakeMaterial(orvane::compute::Device &device, const orvane::DeviceResource *resource, uint32_t index,
                  const BakeContext &context) {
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
    if (orvane::utility::FileExists(path)) return;

    const std::unordered_set<std::string> noiseTypes{"composite_noise", "cell_noise"};
    for (const auto &[name, node] : material->Nodes()) {
        const auto *shaderNode = dynamic_cast<const orvane::ShaderNode *>(node.get());
        if (!shaderNode || !noiseTypes.count(shaderNode->TypeToken())) continue;
        // The first noise node decides: bake over the first mesh that uses the material.
        for (const auto &[meshId, entity] : resource->geometry.meshData.meshEntityRecords) {
            if (entity.materialIdx != index) continue;
            Bake3DMaterial(hash, path, device, resource, material, meshId, context);
            break;
        }
        break;
    }
    orvane::logger::message("finish baking for material {}, hash={}", material->Name(), hash);
}

void Bake3DMaterial(uint64_t hash, const std::string &path, orvane::compute::Device &device,
                    const orvane::DeviceResource *resource, const std::shared_ptr<const orvane::Material> &material,
                    const std::string &meshId, const BakeContext &context) {
    (void)hash, (void)path, (void)device, (void)context;
    if (!resource || !material) return;
    const auto entity = resource->geometry.meshData.meshEntityRecords.find(meshId);
    const auto triangles = resource->geometry.meshTriangles.find(meshId);
    const auto positions = resource->geometry.meshPositions.find(meshId);
    const auto attributes = resource->geometry.meshVertexAttributes.find(meshId);
    if (entity == resource->geometry.meshData.meshEntityRecords.end() ||
        triangles == resource->geometry.meshTriangles.end() || !triangles->second ||
        positions == resource->geometry.meshPositions.end() || !positions->second) {
        orvane::logger::warning("bake: mesh {} has no device data; material {} not baked", meshId, material->Name());
        return;
    }
    // The instance the bake kernel fills its closures with, and the kernel's
    // mesh inputs. The bake stops here: its output has no defined format and
    // no consumer (see the header).
    const std::unique_ptr<orvane::MaterialInstance> instance = material->CreateInstance(resource, material);
    Bake3DInputs inputs;
    inputs.meshFlags = entity->second.meshFlags;
    inputs.triangles = triangles->second->view();
    inputs.triangleCount = static_cast<uint32_t>(inputs.triangles.size());
    inputs.positions = positions->second->view();
    if (attributes != resource->geometry.meshVertexAttributes.end() && attributes->second)
        inputs.attributes = attributes->second->view();
    (void)instance;
}

void BakeUVMaterial(uint64_t, const std::string &, orvane::compute::Device &, const orvane::DeviceResource *,
                    const std::shared_ptr<const orvane::Material> &) {}

bool Bake3DPoint(const Bake3DInputs &mesh, uint32_t index, uint32_t size, BakePoint &point) {
    using orvane::MESH_ATTRIBUTE_NORMAL;
    using orvane::MESH_ATTRIBUTE_TANGENT;
    using orvane::MESH_ATTRIBUTE_UV;
    const uint32_t count = std::min<uint64_t>(mesh.triangleCount, mesh.triangles.size());
    if (count == 0 || size == 0) return false;
    uint32_t state = orvane::rng_init(static_cast<float>(index) / static_cast<float>(size));
    const float d1 = orvane::rng_next(state);
    // d1 is below 1, but d1 * count can still round up to count.
    const uint32_t t = std::min(orvane::float_to_uint(d1 * static_cast<float>(count)), count - 1u);
    const orvane::compute::Triangle tri = mesh.triangles[t];
    const size_t n = mesh.positions.size();
    if (tri.i0 >= n || tri.i1 >= n || tri.i2 >= n) return false;
    const float3 p0 = mesh.positions[tri.i0], p1 = mesh.positions[tri.i1], p2 = mesh.positions[tri.i2];
    const float d2 = orvane::rng_next(state);
    const float d3 = orvane::rng_next(state);
    const float r = std::sqrt(d2);
    const float2 b{d3 * r, (1.0f - d3) * r};

    orvane::ShaderGlobals sg{orvane::SHADER_GLOBAL_SURFACE};
    sg.primitiveIndex = t;
    sg.barycentrics = b;
    const float3 P = Interpolate(b, p0, p1, p2);
    sg.position = P;
    sg.objectPosition = P;
    float3 ng = cross(p1 - p0, p2 - p0);
    if (MaxAbs(ng) < 1e-8f) ng = cross(p0 - p1, p2 - p1);
    const float m = MaxAbs(ng);
    ng = m > 0.0f ? normalize(ng / m) : float3{0.0f, 0.0f, 1.0f};
    float3 ns = ng;

    const uint32_t flags = mesh.meshFlags;
    const bool haveAttributes = mesh.attributes.size() >= size_t{t} * 3u + 3u;
    if ((flags & (MESH_ATTRIBUTE_NORMAL | MESH_ATTRIBUTE_TANGENT | MESH_ATTRIBUTE_UV)) && !haveAttributes) return false;
    orvane::VertexAttribute a[3];
    if (haveAttributes)
        for (int k = 0; k < 3; ++k) a[k] = mesh.attributes[size_t{t} * 3u + k];
    const orvane::VertexAttributeAccessor a0{a[0]}, a1{a[1]}, a2{a[2]};
    if (flags & MESH_ATTRIBUTE_NORMAL) {
        ns = Interpolate(b, a0.decode_normal(), a1.decode_normal(), a2.decode_normal());
        ns = ns * (dot(ng, ns) >= 0.0f ? 1.0f : -1.0f);
    }
    ng = normalize(ng);
    ns = normalize(ns);
    sg.geometricNormal = ng;
    sg.normal = ns;
    sg.backFacing = false;
    if (flags & MESH_ATTRIBUTE_TANGENT) {
        sg.tangent = normalize(Interpolate(b, a0.decode_tangent(), a1.decode_tangent(), a2.decode_tangent()));
    } else {
        Onb frame;
        frame.Construct(ns);
        sg.tangent = frame.tangent;
    }
    sg.uv = (flags & MESH_ATTRIBUTE_UV) ? Interpolate(b, a0.decode_uv(), a1.decode_uv(), a2.decode_uv())
                                        : float2{0.5f, 0.5f};
    const float d4 = orvane::rng_next(state);
    const float d5 = orvane::rng_next(state);
    point.sg = sg;
    point.u = float2{d5, d4};
    point.triangle = t;
    return true;
}

StandardMaterialParameters convertClosureToStandardParameters(const orvane::SurfaceClosure &closure) {
    StandardMaterialParameters p;
    p.tangentNormal = float2{closure.normal.x, closure.normal.y};
    p.baseColor = closure.baseColor;
    p.subsurfaceColor = closure.subsurfaceColor;
    p.specularColor = closure.specularColor;
    p.transmissionColor = closure.transmissionColor;
    return p;
}

} // namespace bake
