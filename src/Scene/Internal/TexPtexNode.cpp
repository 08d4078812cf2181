/*
 * Looks up a per-face texture by face number and position within the face, in place of the hit's
 * uv. Execute resolves the texture slot, the conversion and the mesh data bound as "ptexFaceId"
 * and "ptexUV", then emits one TexPtexStep. At each hit the step finds the bindings of the
 * instance, reads the triangle's face and corner coordinates, samples the atlas and stores colour
 * and alpha. Missing or short mesh data falls back to the triangle index and the barycentrics, so
 * the lookup still has a face and a position.
 */
#include "Scene/Internal/TexPtexNode.h"

#include "Internal/NodeRegistry.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Utility/PtexAtlas.h"
#include "Scene/Internal/TextureColor.h"
#include "Scene/Internal/TextureOutputs.h"

#include <bit>

namespace orvane {

namespace {

// Immediates, operands, then the "ptexFaceId" and "ptexUV" bindings.
enum PtexOp : uint32_t {
    // Must match the order in which Execute fills `ops`. The ten fixed words come first, so
    // kBindings is 10, and the two binding lists of varying length follow.
    kConversion, kSlot, kFaceBindings, kUVBindings,
    kGlobals, kFallback, kGain, kOffset, kOutColor, kOutAlpha,
    kBindings,
};

void TexPtexStep(const uint32_t *ops, const PlanLane &l) {
    const ShaderGlobals &sg = l.Globals(ops[kGlobals]);
    const DeviceResource *resource = l.Resource();
    const uint32_t *faceBindings = ops + kBindings;
    // The second list has no stored position of its own: it starts where the face bindings end, so
    // their count must be the number actually appended.
    const uint32_t *uvBindings = faceBindings + ops[kFaceBindings] * kPrimvarBindingOps;
    // Widened to size_t so that the byte offsets below do not wrap on a 64-bit platform: triangle
    // 200,000,000 times 24 bytes already exceeds 32 bits.
    const size_t p = sg.primitiveIndex;
    uint32_t face = sg.primitiveIndex;
    // The buffer holds one 32-bit face number per triangle. Triangle 3 occupies bytes 12 to 15, so
    // at least 16 bytes are required.
    if (ops[kFaceBindings]) {
        const compute::ByteBufferView ids =
            PrimvarBuffer(resource, FindPrimvar(faceBindings, ops[kFaceBindings], l, sg.instanceIndex).buffer);
        // Data too short for the triangle keeps the triangle's own index.
        if (ids.data() && 4u * p + 4u <= ids.size()) face = ids.read<uint32_t>(4u * p);
    }
    float2 st = sg.barycentrics;
    if (ops[kUVBindings]) {
        const compute::ByteBufferView uvs =
            PrimvarBuffer(resource, FindPrimvar(uvBindings, ops[kUVBindings], l, sg.instanceIndex).buffer);
        // Each triangle has its own three float2 corners, 24 bytes without sharing. Triangle 2
        // occupies bytes 48 to 71 and needs a size of at least 72; otherwise `st` keeps the
        // barycentrics.
        if (uvs.data() && 24u * p + 24u <= uvs.size()) {
            const float b1 = sg.barycentrics.x, b2 = sg.barycentrics.y;
            // The first corner takes the weight the two barycentrics leave over: (0.25, 0.5)
            // weights the corners 0.25, 0.25 and 0.5.
            st = ((1.0f - b1) - b2) * uvs.read<float2>(24u * p) + b1 * uvs.read<float2>(24u * p + 8u) +
                 b2 * uvs.read<float2>(24u * p + 16u);
        }
    }
    // An empty view stands in when there is no resource or no bindless array, so the null pointer
    // is not dereferenced.
    const compute::BindlessArrayView textures = resource && resource->textures.textureBindless
                                                    ? resource->textures.textureBindless->view()
                                                    : compute::BindlessArrayView{};
    const float4 texel = SamplePtexAtlas(l.Read<float3>(ops[kFallback]), textures, std::bit_cast<int>(ops[kSlot]),
                                         face, st, sg.coneWidth);
    // The conversion runs on whatever the atlas lookup returns; there is no raw-fallback switch as
    // in the "tex2d" node.
    const float3 colour = ConvertTextureColor(static_cast<TextureConversion>(ops[kConversion]), texel.xyz());
    l.Store(ops[kOutColor], colour * l.Read<float3>(ops[kGain]) + l.Read<float3>(ops[kOffset]));
    l.Store(ops[kOutAlpha], texel.w);
}

const node_registry::AutoRegister texPtexNodeRegistration{
    "tex_ptex", [](const std::string &name) -> ShaderNode * { return new TexPtexNode(name); }};

const NodeParam *Input(const GraphNode &node, const std::string &name) {
    const auto it = node.Inputs().find(name);
    return it == node.Inputs().end() ? nullptr : &it->second;
}

} // namespace

TexPtexNode::TexPtexNode(std::string name) : PrimvarAccessNode{std::move(name)} {
    AddInput("texture", NodeParam{std::string{}});
    AddInput("space", NodeParam{std::string{}});
    AddInput("output_luminance", 0);
    AddInput("color_gain", float3{1.0f, 1.0f, 1.0f});
    AddInput("color_offset", float3{0.0f, 0.0f, 0.0f});
    AddInput("fallback", float3{0.5f, 0.5f, 0.5f});
    AddOutput("out", float3{0.0f, 0.0f, 0.0f});
    AddOutput("x", 0.0f);
    AddOutput("y", 0.0f);
    AddOutput("z", 0.0f);
    AddOutput("a", 0.0f);
}

const std::string &TexPtexNode::TypeToken() const {
    static const std::string token = "tex_ptex";
    return token;
}

void TexPtexNode::GetTextureList(std::vector<std::string> &list) const {
    const NodeParam *texture = Input(*this, "texture");
    if (texture && !texture->stringValue.empty()) list.push_back(texture->stringValue);
}

// These names must stay the same as those Execute passes to Bindings.
void TexPtexNode::GetPrimvarNames(std::unordered_set<std::string> &names) const {
    names.insert("ptexFaceId");
    names.insert("ptexUV");
}

void TexPtexNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                          VariableMap &variables, const std::string &label) const {
    ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
    const NodeParam *textureParam = Input(*this, "texture");
    const std::string texture = textureParam ? textureParam->stringValue : std::string{};
    // Stays -1 without a device resource or when the name is not registered, and is carried to the
    // step as raw bits.
    int slot = -1;
    if (const DeviceResource *resource = plan.Resource()) {
        const auto found = resource->textures.textureSlots.find(texture);
        if (found != resource->textures.textureSlots.end()) slot = static_cast<int>(found->second);
    }
    const NodeParam *spaceParam = Input(*this, "space");
    const std::string space = spaceParam ? spaceParam->stringValue : std::string{};
    // Only the four spellings below leave raw. Unlike "tex2d" there is no walk along the links, so
    // "auto" means raw here.
    COLOR_SPACE code = COLOR_SPACE::RAW;
    if (space == "sRGB" || space == "srgb") code = COLOR_SPACE::SRGB;
    else if (space == "linear" || space == "Linear") code = COLOR_SPACE::LINEAR;
    // Comes last so that it overrides an explicit space.
    if (texture.size() >= 3 && texture.find(".tx") != std::string::npos) code = COLOR_SPACE::RAW;
    const TextureConversion conversion = ChooseTextureConversion(code, plan.Settings().useACEScg, false);

    const std::vector<PrimvarBinding> faceIds = Bindings(plan, "ptexFaceId");
    const std::vector<PrimvarBinding> uvs = Bindings(plan, "ptexUV");
    const Var<float3> fallback = GetParam<float3>("fallback", plan, variables, label);
    const NodeParam *gain = Input(*this, "color_gain");
    const NodeParam *offset = Input(*this, "color_offset");
    ComputeVariable &out = Output(variables, plan, "out", label);
    const Var<float> alpha = plan.Temporary<float>();
    std::vector<uint32_t> ops{static_cast<uint32_t>(conversion),
                              std::bit_cast<uint32_t>(slot),
                              static_cast<uint32_t>(faceIds.size()),
                              static_cast<uint32_t>(uvs.size()),
                              sg,
                              fallback,
                              plan.Constant(gain ? gain->vectorValue.xyz() : float3{1.0f}),
                              plan.Constant(offset ? offset->vectorValue.xyz() : float3{0.0f}),
                              out.Publish<float3>(plan),
                              alpha};
    // Face bindings go first, because the step reaches the uv bindings by skipping over them.
    AppendBindingOps(plan, faceIds, ops);
    AppendBindingOps(plan, uvs, ops);
    plan.NoteReadsRecord(kRecordUV); // the footprint, from uvPerWorld
    plan.Emit<&TexPtexStep>(ops);

    const NodeParam *luminance = Input(*this, "output_luminance");
    const bool anyComponent = OutputLinks().count("x") || OutputLinks().count("y") || OutputLinks().count("z");
    const bool linkedAlpha = OutputLinks().count("a") != 0;
    // The node has no alpha offset input, hence the constant 0. The call follows Emit because it
    // uses the operands that the step writes.
    PublishTextureOutputs(plan, Var<float3>{out.value.operand}, alpha, plan.Constant(0.0f),
                          luminance && luminance->intValue == 1,
                          linkedAlpha ? &Output(variables, plan, "a", label) : nullptr,
                          anyComponent ? &Output(variables, plan, "x", label) : nullptr,
                          anyComponent ? &Output(variables, plan, "y", label) : nullptr,
                          anyComponent ? &Output(variables, plan, "z", label) : nullptr);
}

} // namespace orvane
