#pragma once
// A small scene that touches every field the scene file stores, and the test
// node type its graphs are made of. Shared by the scene-file tests.

#include "Internal/NodeRegistry.h"
#include "Scene/Camera.h"
#include "Scene/Curve.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/Light.h"
#include "Scene/Mesh.h"
#include "Scene/Scene.h"
#include "Scene/Files/SceneDescription.h"
#include "Scene/ShaderGraph/ShaderNode.h"
#include "Scene/Textures/Texture.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {

using compute::float2;
using compute::float3;
using compute::float4;

// A shader node declaring one input of every stored type, a connection input
// and two outputs.
class KssTestNode : public ShaderNode {
public:
    static constexpr const char *kToken = "kss_test_node";
    explicit KssTestNode(std::string name) : ShaderNode{std::move(name)} {
        AddInput("count", NodeParam{7});
        AddInput("weight", NodeParam{0.25f});
        AddInput("roughness", NodeParam{float2{0.3f, 0.4f}});
        AddInput("color", NodeParam{float3{0.1f, 0.2f, 0.3f}});
        AddInput("tint", NodeParam{float4{1.0f, 2.0f, 3.0f, 4.0f}});
        AddInput("file", NodeParam{"none.png"});
        AddInput("surface", NodeParam{GRAPH_DATA_CLOSURE});
        AddOutput("out", NodeParam{float3{}});
        AddOutput("alpha", NodeParam{0.0f});
    }
    const std::string &TypeToken() const override {
        static const std::string token = kToken;
        return token;
    }
};

inline const node_registry::AutoRegister kKssTestNodeRegistration{
    KssTestNode::kToken, [](const std::string &name) -> ShaderNode * { return new KssTestNode(name); }};

inline Primvar MakePrimvar(PrimvarVaryingType varying, PrimvarDataType type, uint32_t count, uint8_t seed,
                           std::vector<uint32_t> indices = {}) {
    Primvar p(varying, type, count);
    for (size_t i = 0; i < p.data.size(); ++i) p.data[i] = static_cast<uint8_t>(seed + 3 * i);
    p.indices = std::move(indices);
    return p;
}

// ---- what scene files store of values with padding: the members, and zeros
// in every padding lane (the fourth float of a float3) ----

inline std::vector<uint8_t> BytesOf(const void *data, size_t size) {
    const auto *p = static_cast<const uint8_t *>(data);
    return std::vector<uint8_t>(p, p + size);
}

inline void AppendStored(std::vector<uint8_t> &out, const float3 &v) {
    const float lanes[4] = {v.x, v.y, v.z, 0.0f};
    // Resized, then copied into: g++ 12 reads a range insert that grows the
    // vector as writing past its end.
    const size_t at = out.size();
    out.resize(at + sizeof(lanes));
    std::memcpy(out.data() + at, lanes, sizeof(lanes));
}

inline std::vector<uint8_t> StoredBytes(const float3 *values, size_t count) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < count; ++i) AppendStored(out, values[i]);
    return out;
}

inline std::vector<uint8_t> StoredBytes(const TransformMatrix &m) {
    std::vector<uint8_t> out = BytesOf(&m.matrix, sizeof(m.matrix));
    AppendStored(out, m.translation);
    const std::vector<uint8_t> rotation = BytesOf(&m.rotation, sizeof(m.rotation));
    out.insert(out.end(), rotation.begin(), rotation.end());
    AppendStored(out, m.scale);
    return out;
}

// A Float3 primvar's bytes with the fourth lane of every element zeroed.
inline std::vector<uint8_t> StoredPrimvarData(const Primvar &p) {
    std::vector<uint8_t> data = p.data;
    if (p.dataType == PrimvarDataType::Float3)
        for (size_t i = 12; i < data.size(); i += 16) std::fill_n(data.begin() + i, std::min<size_t>(4, data.size() - i), 0);
    return data;
}

// A mesh's subdivision tags as a version 3 file stores them at the end of
// its record.
inline std::vector<uint8_t> StoredTags(const SubdivisionTags &t) {
    std::vector<uint8_t> out{static_cast<uint8_t>(t.boundary), static_cast<uint8_t>(t.faceVarying),
                             static_cast<uint8_t>(t.creasing), static_cast<uint8_t>(t.triangles)};
    const auto list = [&](const void *data, uint64_t count, size_t each) {
        const std::vector<uint8_t> n = BytesOf(&count, 8), d = BytesOf(data, count * each);
        out.insert(out.end(), n.begin(), n.end());
        out.insert(out.end(), d.begin(), d.end());
    };
    list(t.creaseVertexPairs.data(), t.creaseVertexPairs.size(), 4);
    list(t.creaseSharpness.data(), t.creaseSharpness.size(), 4);
    list(t.cornerVertices.data(), t.cornerVertices.size(), 4);
    list(t.cornerSharpness.data(), t.cornerSharpness.size(), 4);
    list(t.holes.data(), t.holes.size(), 4);
    list(nullptr, t.linearPrimvars.size(), 0);
    for (const std::string &name : t.linearPrimvars) list(name.data(), name.size(), 1);
    return out;
}

// Where in a scene file the basis byte of the curve `c` lies (the file's
// size when it is not found): from version 4 on, the byte after the strand
// sizes (count and values) that end the rest of its record, searched for
// from its id on.
inline size_t CurveBasisOffset(const std::vector<uint8_t> &bytes, const Curve &c) {
    const auto stored = [](const std::string &text) {
        const uint64_t length = text.size();
        std::vector<uint8_t> out = BytesOf(&length, 8);
        out.insert(out.end(), text.begin(), text.end());
        return out;
    };
    const std::vector<uint8_t> id = stored(c.id);
    const auto record = std::search(bytes.begin(), bytes.end(), id.begin(), id.end());
    const uint64_t count = c.strandSizes.size();
    std::vector<uint8_t> tail = BytesOf(&count, 8);
    const std::vector<uint8_t> sizes = BytesOf(c.strandSizes.data(), 4 * c.strandSizes.size());
    tail.insert(tail.end(), sizes.begin(), sizes.end());
    tail.push_back(static_cast<uint8_t>(c.basis));
    const auto found = std::search(record, bytes.end(), tail.begin(), tail.end());
    if (found == bytes.end()) return bytes.size();
    return static_cast<size_t>(found - bytes.begin()) + tail.size() - 1;
}

// The offset of the camera block of the camera named `name` in a scene
// file's bytes (its record: the name, then the block); the size of `bytes`
// when it is not found.
inline size_t CameraBlockOffset(const std::vector<uint8_t> &bytes, const std::string &name) {
    const uint64_t length = name.size();
    std::vector<uint8_t> stored = BytesOf(&length, 8);
    stored.insert(stored.end(), name.begin(), name.end());
    const auto found = std::search(bytes.begin(), bytes.end(), stored.begin(), stored.end());
    if (found == bytes.end()) return bytes.size();
    return static_cast<size_t>(found - bytes.begin()) + stored.size();
}

// The bytes of a version 5 scene file as a version 4 file held them: each
// camera record without its block's bytes 24 to 31 (the film offset).
inline std::vector<uint8_t> WithoutCameraOffsets(std::vector<uint8_t> bytes, const std::vector<std::string> &cameras) {
    for (const std::string &name : cameras) {
        const size_t at = CameraBlockOffset(bytes, name);
        if (at + 32 > bytes.size()) continue;
        bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at + 24), bytes.begin() + static_cast<std::ptrdiff_t>(at + 32));
    }
    return bytes;
}

// Fills a float3's padding lane with `byte`, as stray memory would.
inline void SoilPadding(float3 &v, uint8_t byte) { std::memset(reinterpret_cast<uint8_t *>(&v) + 12, byte, 4); }

inline void SoilPadding(TransformMatrix &m, uint8_t byte) {
    SoilPadding(m.translation, byte);
    SoilPadding(m.scale, byte);
}

inline TransformMatrix MakeTransform(float t) {
    TransformMatrix m;
    m.matrix[3] = float4{t, 2.0f * t, -t, 1.0f};
    m.matrix[0].x = 1.0f + t;
    m.translation = float3{t, 2.0f * t, -t};
    m.rotation = float4{0.0f, std::sin(t), 0.0f, std::cos(t)};
    m.scale = float3{1.0f + t, 1.0f, 1.0f};
    return m;
}

inline void FillGraphNode(GraphNode &node, float k) {
    node.SetValue("count", static_cast<int>(3 + k), false);
    node.SetValue("weight", 0.5f * k, false);
    node.SetValue("roughness", float2{0.9f, 0.8f}, false); // not stored by the format
    node.SetValue("color", float3{k, 0.5f, 0.25f}, false);
    node.SetValue("tint", float4{k, -k, 2.0f * k, 0.5f}, false);
    node.SetValue("file", std::string("tex/wood_") + std::to_string(static_cast<int>(k)) + ".png", false);
    node.SetValue("extra", 5.0f, true); // forced, so not declared by a fresh node: dropped on reading
    node.MarkAnimated("weight", true);  // not stored
}

// What the scene file tests build: two meshes (one with every primvar kind,
// motion and instance transforms and flags), an invisible mesh, a curve of
// each basis, a light whose graph has linked nodes, a material with linked nodes, two
// textures (one a failed-load placeholder) and two cameras.
inline std::unique_ptr<Scene> MakeTestScene(bool withPixels = true) {
    auto scene = std::make_unique<Scene>("stored_name", false);

    auto quad = std::make_shared<Mesh>("quad");
    quad->materialId = "wood";
    quad->auxiliaryName = "set_a";
    quad->lodRange = {1, 4};
    quad->SetFlag(GEOMETRY_FLAG_MATTE | GEOMETRY_FLAG_CAUSTIC_CASTER, true);
    quad->SetVisibilityMask(static_cast<RAY_MASK>(RAY_MASK_CAMERA | RAY_MASK_SHADOW));
    quad->primvars["normal"] = MakePrimvar(PrimvarVaryingType::PerVertex, PrimvarDataType::Float3, 4, 1);
    quad->primvars["uv"] = MakePrimvar(PrimvarVaryingType::FaceVarying, PrimvarDataType::Float2, 4, 2, {0, 1, 2, 3});
    quad->primvars["material_id"] = MakePrimvar(PrimvarVaryingType::Uniform, PrimvarDataType::UInt, 1, 3);
    quad->primvars["const"] = MakePrimvar(PrimvarVaryingType::Constant, PrimvarDataType::Float, 1, 4);
    quad->primvars["inst"] = MakePrimvar(PrimvarVaryingType::Instance, PrimvarDataType::Float4, 2, 5);
    quad->adaptiveSubdivision = true;
    quad->adaptiveDicingRate = 0.5f;
    quad->displacementScale = 2.0f;
    quad->displacementOffset = 0.75f; // not stored
    quad->subdivisionScheme = 1;
    quad->subdivisionLevel = 2;
    quad->reservedInt = -9;
    quad->fvarBoundary = {1, 2, 3};
    quad->treatAsVolume = true;
    quad->materialIds = {"wood", "metal"};
    quad->vertices = {float3{0, 0, 0}, float3{1, 0, 0}, float3{1, 1, 0}, float3{0, 1, 0}};
    quad->faceVertexIndices = {0, 1, 2, 3};
    quad->faceVertexCounts = {4};
    quad->leftHanded = false;
    quad->motionTransforms[0.0f] = MakeTransform(0.0f);
    quad->motionTransforms[0.5f] = MakeTransform(0.5f);
    quad->reservedFloat0 = 1.5f;
    quad->reservedFloat1 = -2.5f;
    quad->instanceTransforms = {MakeTransform(1.0f), MakeTransform(2.0f)};
    quad->instanceMotionTransforms = {MakeTransform(3.0f)};
    // Every subdivision tag away from its default.
    SubdivisionTags &tags = quad->subdivisionTags;
    tags.boundary = SubdivisionTags::Boundary::EdgeOnly;
    tags.faceVarying = SubdivisionTags::FaceVaryingLinear::CornersPlus2;
    tags.creasing = SubdivisionTags::Creasing::Uniform;
    tags.triangles = SubdivisionTags::TriangleRule::Smooth;
    tags.creaseVertexPairs = {0, 1, 1, 2};
    tags.creaseSharpness = {10.0f, 2.5f};
    tags.cornerVertices = {3};
    tags.cornerSharpness = {4.0f};
    tags.holes = {0};
    tags.linearPrimvars = {"uv", "const"};
    scene->AddMesh(quad);

    auto tri = std::make_shared<Mesh>("tri");
    tri->vertices = {float3{0, 0, 0}, float3{1, 0, 0}, float3{0, 1, 0}};
    tri->faceVertexIndices = {0, 1, 2};
    tri->faceVertexCounts = {3};
    scene->AddMesh(tri);

    auto hidden = std::make_shared<Mesh>("hidden");
    hidden->visible = false;
    scene->AddMesh(hidden);

    auto hair = std::make_shared<Curve>("hair");
    hair->materialId = "fur";
    hair->SetFlag(GEOMETRY_FLAG_NO_RECEIVE_SHADOWS, true);
    hair->primvars["width"] = MakePrimvar(PrimvarVaryingType::PerVertex, PrimvarDataType::Float, 3, 6);
    hair->controlPoints = {float4{0, 0, 0, 0.1f}, float4{0, 1, 0, 0.05f}, float4{0, 2, 0, 0.01f}};
    hair->endPositions = {float3{0, 0, 1}, float3{0, 1, 1}, float3{0, 2, 1}};
    hair->strandSizes = {3};
    hair->motionTransforms[0.0f] = MakeTransform(0.25f); // not stored
    hair->instanceTransforms = {MakeTransform(4.0f)};    // not stored
    scene->AddCurve(hair);

    auto ribbon = std::make_shared<Curve>("ribbon");
    ribbon->basis = Curve::Basis::Linear;
    ribbon->controlPoints = {float4{1, 0, 0, 0.02f}, float4{1, 1, 0, 0.02f}, float4{2, 0, 0, 0.03f},
                             float4{2, 1, 1, 0.03f}};
    ribbon->strandSizes = {2, 2};
    scene->AddCurve(ribbon);

    // Two Bezier segments: points 0 to 3 and 3 to 6.
    auto arc = std::make_shared<Curve>("arc");
    arc->basis = Curve::Basis::Bezier;
    for (int i = 0; i < 7; ++i) {
        const float x = static_cast<float>(i);
        arc->controlPoints.push_back(float4{x, i % 2 == 0 ? 0.0f : 1.0f, -1.0f, 0.01f * (1.0f + x)});
        arc->endPositions.push_back(float3{x, i % 2 == 0 ? 0.5f : 1.5f, -1.0f});
    }
    arc->strandSizes = {7};
    scene->AddCurve(arc);

    std::shared_ptr<Light> lamp = Light::CreateLight("lamp");
    lamp->type = Light::RECT;
    lamp->color = float4{0.9f, 0.8f, 0.7f, 0.0f};
    lamp->intensity = 12.0f;
    lamp->temperature = 6500.0f;
    lamp->volumetric = true;
    lamp->castShadow = false;
    lamp->portal = true;
    lamp->spareFlag = true;
    lamp->spot = true;
    lamp->spotAngle = 30.0f;
    lamp->softness = 0.2f;
    lamp->position = float3{1, 2, 3};
    lamp->dir = float3{0, -1, 0};
    lamp->up = float3{0, 0, 1};
    lamp->size = float3{2, 3, 4};
    lamp->spareValue = 1e7f;
    lamp->spareColor = float3{0.1f, 0.2f, 0.3f};
    lamp->multipliers = float4{0.5f, 0.6f, 0.7f, 0.0f};
    lamp->spareIndex = 11;
    lamp->sourceId = "quad";
    lamp->iesFile = "profiles/spot.ies";
    lamp->group = "key";
    lamp->excludeSets = {"set_a", "set_b"};
    FillGraphNode(*lamp->CreateNode(KssTestNode::kToken, "ies"), 1.0f);
    FillGraphNode(*lamp->CreateNode(KssTestNode::kToken, "gobo"), 2.0f);
    lamp->ConnectNodes("gobo", "out", "ies", "color");
    scene->AddLight(lamp);

    std::shared_ptr<GraphMaterial> wood = GraphMaterial::Create("wood");
    FillGraphNode(*wood->CreateNode(KssTestNode::kToken, "surface"), 3.0f);
    FillGraphNode(*wood->CreateNode(KssTestNode::kToken, "grain"), 4.0f);
    wood->ConnectNodes("grain", "out", "surface", "color");
    wood->ConnectNodes("grain", "alpha", "surface", "weight");
    wood->SetRoot("surface");
    scene->AddMaterial(wood);
    // The format keeps only materials with a root node.
    std::shared_ptr<GraphMaterial> rootless = GraphMaterial::Create("rootless");
    rootless->CreateNode(KssTestNode::kToken, "n");
    rootless->SetRoot("missing");
    scene->AddMaterial(rootless);

    if (withPixels) {
        // 4 x 4 RGBA8 with its 2 x 2 and 1 x 1 levels.
        std::vector<uint8_t> pixels((16 + 4 + 1) * 4);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
        std::shared_ptr<Texture> tex(
            Texture::CreateFromData("tex/wood.png", pixels.data(), pixels.size(), 4, 4, 2, TEXTURE_TYPE_RGBA8, true));
        scene->AddTexture(tex, Scene::TEXTURE_PURPOSE_SURFACE);
        std::shared_ptr<Texture> missing(Texture::CreatePlaceholder("tex/missing.png"));
        scene->AddTexture(missing, Scene::TEXTURE_PURPOSE_LIGHT);
    }

    auto main = std::make_shared<Camera>();
    main->name = "main";
    main->focalLength = 0.035f;
    main->radius = 2.0f;
    main->apertureSize = float2{0.036f, 0.024f};
    main->clippingPlanes = float2{0.1f, 1000.0f};
    main->filmOffset = float2{0.004f, -0.002f};
    main->position[0] = float3{1, 2, 3};
    main->position[1] = float3{1, 2, 4};
    main->forward[1] = float3{0, 0, -1};
    main->right[0] = float3{-1, 0, 0};
    main->up[1] = float3{0, -1, 0};
    main->frame = float4{0.1f, 0.2f, 0.3f, 0.4f};
    main->fstop = 2.8f;
    main->focusDistance = 3.0f;
    main->depthOfField = 1;
    main->panorama = 2;
    main->cropAperture = 1;
    main->apertureDistance = 0.5f;
    main->apertureCurve = 0.25f;
    main->apertureBlades = 6;
    scene->AddCamera(main);
    auto side = std::make_shared<Camera>();
    side->name = "side";
    scene->AddCamera(side);

    scene->SetLock(true);
    return scene;
}

// The scene written to memory.
inline std::vector<uint8_t> SaveToBytes(const Scene &scene) {
    std::vector<uint8_t> bytes;
    SceneDescription::SerializeScene(&scene, std::make_shared<MemoryDataStream>(bytes));
    return bytes;
}

} // namespace orvane::test
