/*
 * Turns an image lookup into one plan step. While the plan is built, Execute resolves the texture
 * name to a slot or a tile table, chooses conversion and wrap modes, and packs them with operand
 * numbers into a list of words. Tex2DStep reads that list at each hit: it places the coordinate,
 * picks the tile, samples, converts, and stores colour and alpha, from which PublishTextureOutputs
 * fills the node's outputs. The order of the list is a contract between the two functions, named
 * by Tex2DOp. GetTextureList and Execute must expand frame names alike, because slots are found by
 * name.
 */
#include "Scene/Internal/Tex2DNode.h"

#include "Internal/NodeRegistry.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Utility/StringUtils.h"
#include "Internal/Utility/TextureLookup.h"
#include "Internal/Utility/UdimTiles.h"
#include "Scene/Internal/TextureColor.h"
#include "Scene/Internal/TextureOutputs.h"
#include "Scene/Internal/TextureWrap.h"
#include "Scene/ShaderGraph/ShaderDiagnostics.h"

#include <orvane/compute/Image.h>

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <iomanip>
#include <sstream>

namespace orvane {

namespace {

constexpr float kPi = 3.1415927f;

// Execute combines these bits once per node and Tex2DStep tests them per hit. An operand that
// belongs to a cleared bit may be a mere placeholder.
enum Tex2DFlag : uint32_t {
    kUdim = 1u,
    kCoordLinked = 2u,
    kOffsetWidth = 4u,
    kCenterRotation = 8u,
    kFrameRotation = 16u,
    kOneChannel = 32u,
    // Without a bound texture the fallback is taken as it is, not converted
    // like a texel.
    kRawFallback = 64u,
    // A two-channel image reads as grey (the first channel) and alpha (the
    // second).
    kGreyAlpha = 128u,
    kTopRowOrigin = 256u,
};

// Immediates, then operands, then (UDIM) the slot of every tile key below
// the tile count.
enum Tex2DOp : uint32_t {
    // The positions must match the initialiser of `ops` in Execute, entry for entry. kTiles has to
    // stay last: the table varies in length and is addressed as kTiles + tile.
    kFlags, kConversion, kSlot, kTileCount, kWrap,
    kGlobals, kTiling, kCenter, kFrame, kUOffset, kVOffset, kUWidth, kVWidth, kCoord, kFallback, kFallbackAlpha,
    kGain, kOffset, kAlphaGain,
    kOutColor, kOutAlpha,
    kTiles,
};

// The angle is in radians, turning from +u towards +v. A quarter turn takes (1, 0.5) about (0.5,
// 0.5) to (0.5, 1): d is (0.5, 0) and becomes (0, 0.5).
float2 RotateUV(float angle, float2 p, float2 centre) {
    const float2 d = p - centre;
    const float c = std::cos(angle), s = std::sin(angle);
    return float2{d.x * c - d.y * s + centre.x, d.x * s + d.y * c + centre.y};
}

// The texture at `slot` at uv (wrapped into [0, 1] by the caller), at the
// level of the footprint over the tiled texture's size; `fallback` without
// a texture there, and `bound` false.
float4 SampleTexture2D(const float4 &fallback, const compute::BindlessArray *array, int slot, float footprint,
                       float2 uv, float2 tiling, bool &bound) {
    // The slot test comes first because a negative slot cast to size_t would become a huge index.
    bound = slot > -1 && array && array->view().has_tex2d(static_cast<size_t>(slot));
    if (!bound) return fallback;
    const compute::Tex2D texture = array->view().tex2d(static_cast<size_t>(slot));
    const compute::uint2 size = texture.size(0u);
    const float sx = static_cast<float>(size.x) * std::abs(tiling.x);
    const float sy = static_cast<float>(size.y) * std::abs(tiling.y);
    // The footprint times the longer tiled side is the number of texels covered. A footprint of
    // 1/256 on a 1024 x 512 image with tiling (2, 1) covers 2048 / 256 = 8 texels, so level 3. The
    // floor of 1 keeps the level from going negative and avoids the logarithm of zero.
    const float level = std::log2(std::max(footprint * std::max(sx, sy), 1.0f));
    return texture.sample(uv, level);
}

void Tex2DStep(const uint32_t *ops, const PlanLane &l) {
    const uint32_t flags = ops[kFlags];
    const ShaderGlobals &sg = l.Globals(ops[kGlobals]);
    const float2 tiling = l.Read<float2>(ops[kTiling]);
    // The coordinate the texture receives: the linked one, else the hit's
    // uv, which the node's own placement then moves.
    float2 uv = (flags & kCoordLinked) ? l.Read<float2>(ops[kCoord]) : sg.uv;
    // The signed slot travels as raw bits in an unsigned word, so -1 for "no texture" survives the
    // trip.
    int slot = std::bit_cast<int>(ops[kSlot]);
    if (flags & kUdim) {
        // The tile of the coordinate received, before the node's own
        // placement (which repeats within the tile); UdimTiles.h keeps the
        // column and row within the set, as the uber material path does.
        const uint32_t tile = static_cast<uint32_t>(UdimTileCoordinate(uv.x, kUdimColumns) +
                                                    kUdimColumns * UdimTileCoordinate(uv.y, kUdimRows));
        // Execute trims missing tiles off the end of the table, so a tile past its count is an
        // ordinary case and must be tested before the read; it gives the fallback.
        slot = tile < ops[kTileCount] ? std::bit_cast<int>(ops[kTiles + tile]) : -1;
    }
    // The order of the placement matters: offset and width, then tiling, then the centre rotation,
    // then the frame rotation. A linked coordinate skips the whole block, so it is not tiled
    // either.
    if (!(flags & kCoordLinked)) {
        float2 pivot{0.5f, 0.5f};
        if (flags & kOffsetWidth) {
            const float uo = l.Read<float>(ops[kUOffset]), vo = l.Read<float>(ops[kVOffset]);
            const float uw = l.Read<float>(ops[kUWidth]), vw = l.Read<float>(ops[kVWidth]);
            uv.x = uv.x * uw + uo;
            // Scales v about v = 1, so the top edge stays where it is.
            const float a = (1.0f - vw) + vo, b = 1.0f + vo;
            // b - a is just v_width. With v_width 0.5 and no offset, a is 0.5 and b is 1, so v = 0
            // lands on 0.5 and v = 1 stays at 1.
            uv.y = a + uv.y * (b - a);
            pivot = pivot + float2{uo, vo};
        }
        uv = uv * tiling;
        // The rotations work on the tiled coordinate, so the pivot has to be tiled as well. With
        // tiling (2, 2) and no offset it moves from (0.5, 0.5) to (1, 1).
        pivot = pivot * tiling;
        // The stored angles are degrees. This rotation turns about the fixed point (0.5, 0.5), the
        // frame rotation about the pivot that offset and tiling have moved.
        if (flags & kCenterRotation) uv = RotateUV(l.Read<float>(ops[kCenter]) * kPi / 180.0f, uv, float2{0.5f, 0.5f});
        if (flags & kFrameRotation) uv = RotateUV(l.Read<float>(ops[kFrame]) * kPi / 180.0f, uv, pivot);
    }
    // Into the image (TextureLookup.h), then a UDIM tile is read at the
    // coordinate within the tile and other images wrap as their modes say
    // (every mode commutes with the reflection into the image).
    uv = TextureImageCoordinate(uv, (flags & kTopRowOrigin) ? TextureOrigin::topRow : TextureOrigin::lowerLeft);
    // A coordinate reported as outside skips the sampling but leaves `bound` true, so the zero
    // texel counts as image data and not as a missing texture. Its alpha is 0, while color_offset
    // still shifts its colour.
    bool outside = false;
    uv = (flags & kUdim) ? compute::fract(uv) : WrapTextureCoordinates(ops[kWrap], uv, outside);
    const DeviceResource *resource = l.Resource();
    bool bound = true;
    float4 texel{0.0f};
    // Without a device resource the array pointer is null, which SampleTexture2D treats like an
    // empty slot.
    if (!outside)
        texel = SampleTexture2D(float4{l.Read<float3>(ops[kFallback]), l.Read<float>(ops[kFallbackAlpha])},
                                resource ? resource->textures.textureBindless.get() : nullptr, slot, sg.coneWidth,
                                uv, tiling, bound);
    // Both channel rearrangements need a bound texture, because the fallback is already a full
    // colour with its own alpha. Execute sets at most one of the two flags, since they need
    // different channel counts.
    if (bound && (flags & kGreyAlpha)) texel = float4{texel.x, texel.x, texel.x, texel.y};
    // The single channel is copied to green and blue; alpha stays as sampled.
    if (bound && (flags & kOneChannel)) texel.y = texel.z = texel.x;
    float3 color = texel.xyz();
    if (bound || !(flags & kRawFallback))
        color = ConvertTextureColor(static_cast<TextureConversion>(ops[kConversion]), color);
    // Gain and offset act after the conversion, hence in the working colour space, and on the
    // fallback too. A converted 0.5 with gain 2 and offset 0.1 gives 1.1.
    color = color * l.Read<float3>(ops[kGain]) + l.Read<float3>(ops[kOffset]);
    l.Store(ops[kOutColor], color);
    // Only the gain is applied to alpha here; alphaOffset is passed to PublishTextureOutputs
    // instead.
    l.Store(ops[kOutAlpha], texel.w * l.Read<float>(ops[kAlphaGain]));
}

const node_registry::AutoRegister tex2DNodeRegistration{
    "tex2d", [](const std::string &name) -> ShaderNode * { return new Tex2DNode(name); }};

// Null when the node has no input of that name, so callers must test the result or supply a
// default.
const NodeParam *Input(const GraphNode &node, const std::string &name) {
    const auto it = node.Inputs().find(name);
    return it == node.Inputs().end() ? nullptr : &it->second;
}

// A stored value away from its default; NaN counts as away.
bool Differs(const GraphNode &node, const std::string &name, float defaultValue) {
    const NodeParam *p = Input(node, name);
    return p && !(p->floatValue == defaultValue);
}

// A storage format not listed counts as four channels, which makes the step use the texel
// unchanged.
uint32_t ChannelCount(compute::PixelStorage storage) {
    using compute::PixelStorage;
    switch (storage) {
        case PixelStorage::BYTE1: case PixelStorage::HALF1: case PixelStorage::FLOAT1: return 1u;
        case PixelStorage::BYTE2: case PixelStorage::HALF2: case PixelStorage::FLOAT2: return 2u;
        default: return 4u;
    }
}

} // namespace

TextureOrigin Tex2DOrigin(const GraphNode &node) {
    const NodeParam *p = Input(node, "uv_origin");
    return p && p->intValue == static_cast<int>(TextureOrigin::topRow) ? TextureOrigin::topRow
                                                                       : TextureOrigin::lowerLeft;
}

// The width is a minimum, so nothing is cut off: 7 at width 3 gives "007", 12345 at width 4 stays
// "12345", and -5 at width 3 gives "0-5".
std::string convertToPaddedString(int value, int width) {
    std::ostringstream s;
    s << std::setw(width) << std::setfill('0') << value;
    return s.str();
}

COLOR_SPACE TextureColorSpace(const GraphNode &node, const std::string &space, const std::string &texture,
                              const NodeMap &nodes) {
    // Raw is also the answer when the "auto" walk runs out of links, meets a missing node or ends
    // without a telling input name.
    COLOR_SPACE code = COLOR_SPACE::RAW;
    if (space == "auto") {
        const GraphNode *at = &node;
        // A cycle of links ends the walk as raw instead of running forever.
        for (size_t hops = 0; hops <= nodes.size() && at && !at->OutputLinks().empty(); ++hops) {
            // One link is followed per node, the first in the container's order; other consumers
            // of the same output have no say.
            const Link &link = at->OutputLinks().begin()->second;
            const auto target = nodes.find(link.otherNode);
            if (target == nodes.end() || !target->second) break;
            const std::string &param = link.otherParam;
            bool colour = false;
            // The words match anywhere in the input name. A texture linked to "input1" of a
            // multiply node whose output feeds "base_color" finds nothing on the first hop, moves
            // on to the multiply node, and becomes sRGB on the second.
            for (const char *word : {"color", "Color", "albedo", "diffuse", "subsurface_radius", "reflection"})
                colour = colour || param.find(word) != std::string::npos;
            if (colour) {
                code = COLOR_SPACE::SRGB;
                break;
            }
            // These two are compared as whole names, unlike the colour words, and stop the walk
            // before a colour input further down could turn the data into sRGB.
            if (param == "normal" || param == "bias") break;
            at = target->second.get();
        }
    } else {
        code = ColorSpaceFromAlias(space);
    }
    // Placed after both branches so that it overrides an explicit space as well as the walk. The
    // text may stand anywhere in the name, not just at its end.
    if (texture.find(".tx") != std::string::npos) code = COLOR_SPACE::RAW;
    return code;
}

// The defaults of the offsets, widths and rotations must agree with the values that Execute passes
// to Differs. If one changed here alone, an untouched node would start to apply that transform.
Tex2DNode::Tex2DNode(std::string name) : ExecutableNode{std::move(name)} {
    AddInput("texture", NodeParam{std::string{}});
    AddInput("coord", float2{0.0f, 0.0f});
    AddInput("space", NodeParam{std::string{}});
    AddInput("tiling", float2{1.0f, 1.0f});
    AddInput("u_offset", 0.0f);
    AddInput("v_offset", 0.0f);
    AddInput("u_width", 1.0f);
    AddInput("v_width", 1.0f);
    AddInput("frame_extension", 0);
    AddInput("output_luminance", 0);
    AddInput("alphaOffset", 0.0f);
    AddInput("color_gain", float3{1.0f, 1.0f, 1.0f});
    AddInput("color_offset", float3{0.0f, 0.0f, 0.0f});
    AddInput("frame_rotation", 0.0f);
    AddInput("center_rotation", 0.0f);
    AddInput("fallback", float3{0.5f, 0.5f, 0.5f});
    AddInput("uv_origin", static_cast<int>(TextureOrigin::lowerLeft));
    AddInput("fallback_alpha", 1.0f);
    AddInput("raw_fallback", 0);
    AddInput("wrap_u", NodeParam{std::string{}});
    AddInput("wrap_v", NodeParam{std::string{}});
    AddInput("alpha_gain", 1.0f);
    AddInput("grey_alpha", 0);
    AddOutput("out", float3{0.0f, 0.0f, 0.0f});
    AddOutput("x", 0.0f);
    AddOutput("y", 0.0f);
    AddOutput("z", 0.0f);
    AddOutput("a", 0.0f);
}

const std::string &Tex2DNode::TypeToken() const {
    static const std::string token = "tex2d";
    return token;
}

// Lists names before anything is known to be registered, so a frame name yields its three
// candidates: frame 7 gives "07", "007" and "0007". A frame of four or more digits gives the same
// name three times. A UDIM name without "<f>" is listed unexpanded.
void Tex2DNode::GetTextureList(std::vector<std::string> &list) const {
    const std::string texture = StringInput(*this, "texture");
    if (texture.empty()) return;
    if (texture.size() > 2 && texture.find("<f>") != std::string::npos) {
        const NodeParam *frame = Input(*this, "frame_extension");
        for (int width = 2; width <= 4; ++width)
            list.push_back(utility::Replace(texture, "<f>", convertToPaddedString(frame ? frame->intValue : 0, width)));
        return;
    }
    list.push_back(texture);
}

void Tex2DNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                        VariableMap &variables, const std::string &label) const {
    ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
    const DeviceResource *resource = plan.Resource();
    const std::string texture = StringInput(*this, "texture");

    // The slot (or the tile table) and the name whose image tells the channels.
    int slot = -1;
    std::string resolved;
    std::vector<int> tiles;
    // Gives -1 both for a name that is not registered and for a plan without a device resource;
    // either leads to the fallback at the hit.
    const auto registered = [&](const std::string &name) -> int {
        if (!resource) return -1;
        const auto found = resource->textures.textureSlots.find(name);
        return found == resource->textures.textureSlots.end() ? -1 : static_cast<int>(found->second);
    };
    bool udim = false;
    if (IsUdimName(texture)) {
        udim = true;
        if (resource) tiles = BuildUdimTileTable(texture, resource->textures.textureSlots);
        // The last registered tile leaves its name in `resolved`, so its image decides the channel
        // count for the whole set. With slots {4, -1, 7, -1} that is tile 1003, and the trimming
        // below cuts the table to {4, -1, 7}; the gap in the middle must stay because the position
        // is the tile key.
        for (size_t k = 0; k < tiles.size(); ++k)
            if (tiles[k] >= 0) resolved = UdimTileName(texture, 1001u + static_cast<uint32_t>(k));
        while (!tiles.empty() && tiles.back() < 0) tiles.pop_back();
    } else if (texture.find("<f>") != std::string::npos) {
        const NodeParam *frame = Input(*this, "frame_extension");
        // The loop ends at the first registered name, so a two-digit file wins over a three-digit
        // one.
        for (int width = 2; width <= 4 && slot < 0; ++width) {
            const std::string name =
                utility::Replace(texture, "<f>", convertToPaddedString(frame ? frame->intValue : 0, width));
            if ((slot = registered(name)) >= 0) resolved = name;
        }
    } else if ((slot = registered(texture)) >= 0) {
        resolved = texture;
    }
    // Four is kept when the name did not resolve or has no image record, so no channel
    // rearrangement is requested.
    uint32_t channels = 4u;
    if (!resolved.empty() && resource) {
        const auto image = resource->textures.textureImages.find(resolved);
        if (image != resource->textures.textureImages.end() && image->second)
            channels = ChannelCount(image->second->storage());
    }

    const COLOR_SPACE space = TextureColorSpace(*this, StringInput(*this, "space"), texture, nodes);
    const TextureConversion conversion = ChooseTextureConversion(space, plan.Settings().useACEScg, true);

    uint32_t flags = 0;
    // A set without any registered tile has an empty table and is handled as an ordinary texture
    // with slot -1, which gives the fallback.
    if (udim && !tiles.empty()) flags |= kUdim;
    if (channels == 1u) flags |= kOneChannel;
    if (Tex2DOrigin(*this) == TextureOrigin::topRow) flags |= kTopRowOrigin;
    const NodeParam *rawFallback = Input(*this, "raw_fallback");
    if (rawFallback && rawFallback->intValue != 0) flags |= kRawFallback;
    const NodeParam *greyAlpha = Input(*this, "grey_alpha");
    if (channels == 2u && greyAlpha && greyAlpha->intValue != 0) flags |= kGreyAlpha;
    uint32_t wrap = 0;
    // Packs a mode per axis into one word, u in the low eight bits and v in the next eight: modes
    // numbered 1 and 2 would give 1 + 2 * 256 = 513.
    for (const auto &[input, shift] : {std::pair{"wrap_u", 0u}, std::pair{"wrap_v", 8u}}) {
        TextureWrap mode = TextureWrap::Repeat;
        if (!TextureWrapFromName(StringInput(*this, input), mode))
            plan.Diagnostics().Report(ShaderDiagnostics::Kind::UnresolvedLink,
                                      fmt::format("input '{}' of node '{}' is \"{}\", which is no wrap mode (repeat, "
                                                  "mirror, clamp, black); the texture repeats",
                                                  input, Id(), StringInput(*this, input)));
        wrap |= static_cast<uint32_t>(mode) << shift;
    }
    const bool coordLinked = InputLinks().count("coord") != 0;
    const Var<float> zero = plan.Constant(0.0f);
    // Needed even with a linked coordinate, which is not tiled: the step still uses the tiling to
    // choose the mip level.
    const Var<float2> tiling = GetParam<float2>("tiling", plan, variables, label);
    // The zeros fill the operand positions of transforms that are off. A width of zero would
    // collapse the image, so the step must not read them unless the matching flag is set.
    Var<float> center = zero, frame = zero, uOffset = zero, vOffset = zero, uWidth = zero, vWidth = zero;
    if (Differs(*this, "center_rotation", 0.0f)) center = GetParam<float>("center_rotation", plan, variables, label);
    if (Differs(*this, "frame_rotation", 0.0f)) frame = GetParam<float>("frame_rotation", plan, variables, label);
    Var<float2> coord = plan.Constant(float2{0.0f, 0.0f});
    if (coordLinked) {
        flags |= kCoordLinked;
        coord = GetParam<float2>("coord", plan, variables, label);
    } else {
        // One value away from its default brings in all four, because the step computes offset and
        // width together.
        if (Differs(*this, "u_offset", 0.0f) || Differs(*this, "v_offset", 0.0f) || Differs(*this, "u_width", 1.0f) ||
            Differs(*this, "v_width", 1.0f)) {
            flags |= kOffsetWidth;
            uOffset = GetParam<float>("u_offset", plan, variables, label);
            vOffset = GetParam<float>("v_offset", plan, variables, label);
            uWidth = GetParam<float>("u_width", plan, variables, label);
            vWidth = GetParam<float>("v_width", plan, variables, label);
        }
        // These flags are set only on the unlinked path, so with a linked "coord" a rotation read
        // above has no effect.
        if (Differs(*this, "center_rotation", 0.0f)) flags |= kCenterRotation;
        if (Differs(*this, "frame_rotation", 0.0f)) flags |= kFrameRotation;
    }
    // Read even when a slot was found, because whether a texture is bound is decided per hit: a
    // UDIM set can have gaps.
    const Var<float3> fallback = GetParam<float3>("fallback", plan, variables, label);
    const Var<float> fallbackAlpha = GetParam<float>("fallback_alpha", plan, variables, label);
    const NodeParam *gain = Input(*this, "color_gain");
    const NodeParam *offset = Input(*this, "color_offset");
    const NodeParam *alphaGain = Input(*this, "alpha_gain");
    // Taken from the stored values and not through GetParam, so a link on the gains or on the
    // offset does not act here.
    const Var<float3> gainC = plan.Constant(gain ? gain->vectorValue.xyz() : float3{1.0f});
    const Var<float3> offsetC = plan.Constant(offset ? offset->vectorValue.xyz() : float3{0.0f});
    const Var<float> alphaGainC = plan.Constant(alphaGain ? alphaGain->floatValue : 1.0f);

    ComputeVariable &out = Output(variables, plan, "out", label);
    // Alpha gets a temporary because the "a" variable is requested only when that output is
    // linked.
    const Var<float> alpha = plan.Temporary<float>();
    std::vector<uint32_t> ops{flags,
                              static_cast<uint32_t>(conversion),
                              std::bit_cast<uint32_t>(slot),
                              static_cast<uint32_t>(tiles.size()),
                              wrap,
                              sg,
                              tiling,
                              center,
                              frame,
                              uOffset,
                              vOffset,
                              uWidth,
                              vWidth,
                              coord,
                              fallback,
                              fallbackAlpha,
                              gainC,
                              offsetC,
                              alphaGainC,
                              out.Publish<float3>(plan),
                              alpha};
    // The fixed part holds 21 words, so the first tile lands at index 21, the value of kTiles. The
    // table must be complete before Emit receives the list.
    for (const int t : tiles) ops.push_back(std::bit_cast<uint32_t>(t));
    // The lookup reads the hit's uv (and its footprint, from uvPerWorld) even
    // with a linked coordinate.
    plan.NoteReadsRecord(kRecordUV);
    plan.Emit<&Tex2DStep>(ops);

    // One linked component requests all three variables, so x, y and z are published together or
    // not at all.
    const bool anyComponent = OutputLinks().count("x") || OutputLinks().count("y") || OutputLinks().count("z");
    const NodeParam *luminance = Input(*this, "output_luminance");
    const bool linkedAlpha = OutputLinks().count("a") != 0;
    const Var<float> alphaOffset = linkedAlpha ? GetParam<float>("alphaOffset", plan, variables, label) : zero;
    // Must follow the Emit above, since it works on the colour and alpha operands that the step
    // writes.
    PublishTextureOutputs(plan, Var<float3>{out.value.operand}, alpha, alphaOffset,
                          luminance && luminance->intValue == 1,
                          linkedAlpha ? &Output(variables, plan, "a", label) : nullptr,
                          anyComponent ? &Output(variables, plan, "x", label) : nullptr,
                          anyComponent ? &Output(variables, plan, "y", label) : nullptr,
                          anyComponent ? &Output(variables, plan, "z", label) : nullptr);
}

} // namespace orvane
