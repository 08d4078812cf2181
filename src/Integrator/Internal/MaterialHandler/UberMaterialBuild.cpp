/*
 * Tests whether a material graph can be shaded from one flat record, and flattens such a graph
 * into that record. The test walks all nodes of the graph, while the flattening reads the root's
 * stored inputs and the textures reached through four of its links. The flattening does not repeat
 * the test, so a graph that was not tested first loses whatever it computes beyond those inputs.
 * Tile tables and primvar bindings go into lists that the caller shares between materials: a
 * record stores the position at which its own entries begin, so the lists may grow but must not be
 * reordered or trimmed before upload.
 */
#include "Integrator/Internal/MaterialHandler/UberMaterialBuild.h"

#include "Integrator/Internal/MaterialHandler/GraphMaterialInstance.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Utility/UdimTiles.h"
#include "Scene/Internal/Tex2DNode.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/ShaderGraph/ShaderNode.h"

#include <array>

namespace orvane {

namespace {

// A null node, or one that is not a ShaderNode, yields a reference to one static empty string.
// Callers can therefore compare the token without a null check, and the reference never points at
// a temporary.
const std::string &Token(const GraphNode *node) {
    static const std::string none;
    const auto *shader = dynamic_cast<const ShaderNode *>(node);
    return shader ? shader->TypeToken() : none;
}

// Follows one link by input name. Null means either that the input is unlinked or that the link
// names a node the map does not hold, and callers treat both as no link. The map keeps ownership
// of the node behind the returned pointer.
const GraphNode *LinkedNode(const GraphNode &node, const std::string &input, const NodeMap &nodes) {
    const auto link = node.InputLinks().find(input);
    if (link == node.InputLinks().end()) return nullptr;
    const auto found = nodes.find(link->second.otherNode);
    return found == nodes.end() ? nullptr : found->second.get();
}

// The tex2d node that feeds `input` of the root: linked to it, or linked to
// the "normal" input of a normal_map linked to it; null for none.
const GraphNode *ConnectedTexture(const GraphNode &root, const NodeMap &nodes, const std::string &input) {
    const GraphNode *linked = LinkedNode(root, input, nodes);
    if (!linked) return nullptr;
    const std::string &token = Token(linked);
    if (token == "tex2d") return linked;
    // One normal_map is looked through and no more: a normal_map that feeds another normal_map
    // ends the search with null.
    if (token == "normal_map") {
        const GraphNode *texture = LinkedNode(*linked, "normal", nodes);
        if (texture && Token(texture) == "tex2d") return texture;
    }
    return nullptr;
}

// Writes entry k only when a texture is found. A null node, an empty path or a plain path without
// a loaded slot leaves the entry as it was, so the caller must have set it to (-1, -1) beforehand.
void FillTextureSlot(UberMaterialData &record, int k, const GraphNode *texture, const DeviceResource &resource,
                     std::vector<int> &textureIndices) {
    // A null texture becomes an empty path, so the return below also protects the dereference of
    // the node in the origin lookup.
    const std::string path = texture ? StringInput(*texture, "texture") : std::string{};
    if (path.empty()) return;
    // The node's uv origin travels with the slot, as the node's own lookup
    // reads it.
    const int origin = Tex2DOrigin(*texture) == TextureOrigin::topRow ? kUberTopRowFlag : 0;
    if (!IsUdimName(path)) {
        const auto slot = resource.textures.textureSlots.find(path);
        if (slot != resource.textures.textureSlots.end())
            record.textureIdx[k] = compute::int2{k + origin, static_cast<int>(slot->second)};
        return;
    }
    // The uber record addresses every tile the texture build loads.
    const int start = static_cast<int>(textureIndices.size());
    const std::vector<int> tiles = BuildUdimTileTable(path, resource.textures.textureSlots, kUberUdimTiles);
    textureIndices.insert(textureIndices.end(), tiles.begin(), tiles.end());
    record.textureIdx[k] = compute::int2{k + kUberUdimFlag + origin, start};
}

// Appends the bindings of one primvar of one material as a contiguous run and returns it as
// (offset, count). Two bindings appended to a list of three give (3, 2). An unknown material or
// primvar appends nothing and returns a count of 0, which makes the later search find nothing. The
// table's order is kept because that search lets the last match win.
compute::uint2 CollectPrimvarBindings(const DeviceResource &resource, const std::string &material,
                                      const std::string &primvar, std::vector<UberPrimvarBinding> &list) {
    const auto &table = resource.geometry.meshData.primvarBindings;
    const auto byMaterial = table.find(material);
    if (byMaterial == table.end()) return {0u, 0u};
    const auto bindings = byMaterial->second.find(primvar);
    if (bindings == byMaterial->second.end()) return {0u, 0u};
    const auto offset = static_cast<uint32_t>(list.size());
    for (const PrimvarBinding &b : bindings->second) list.push_back({b.firstInstance, b.endInstance, b.bufferIndex});
    return {offset, static_cast<uint32_t>(list.size()) - offset};
}

// An input the node lacks counts as default. The comparison is exact, without a tolerance, so a
// value that is merely close to the default keeps the material off the uber path. The fourth
// component is ignored.
bool IsDefault(const GraphNode &node, const char *input, const compute::float3 &value) {
    const auto it = node.Inputs().find(input);
    if (it == node.Inputs().end()) return true;
    const compute::float3 v = it->second.vectorValue.xyz();
    return v.x == value.x && v.y == value.y && v.z == value.z;
}

// The scalar counterpart, with the same exact comparison and the same treatment of a missing
// input.
bool IsDefault(const GraphNode &node, const char *input, float value) {
    const auto it = node.Inputs().find(input);
    return it == node.Inputs().end() || it->second.floatValue == value;
}

// Whether the texture reads the hit's uv as it stands: no linked
// coordinate, and no tiling, offset, width or rotation of its own.
bool ReadsPlainUV(const GraphNode &texture) {
    // The mere presence of a coordinate link disqualifies the texture; whether its source node
    // exists is not checked.
    if (texture.InputLinks().count("coord") || !IsDefault(texture, "tiling", compute::float3{1.0f, 1.0f, 1.0f}))
        return false;
    // The listed values are the ones that leave uv unchanged: zero offsets and rotations, unit
    // widths.
    for (const auto &[input, value] : {std::pair{"u_offset", 0.0f}, std::pair{"v_offset", 0.0f},
                                       std::pair{"u_width", 1.0f}, std::pair{"v_width", 1.0f},
                                       std::pair{"frame_rotation", 0.0f}, std::pair{"center_rotation", 0.0f}})
        if (!IsDefault(texture, input, value)) return false;
    return true;
}

// Whether the record reads the texture as its own code would: at the hit's
// uv as it stands, without a gain, offset or wrap mode of its own, and, when
// it names a colour space,
// in the one the record decodes its slot with (sRGB for the base colour, raw
// for the others). An empty or "auto" space is left to the record, as it
// always was.
bool RecordReadsTexture(const GraphNode &texture, const GraphNode *root, const NodeMap &nodes) {
    // The closure code uses the sampled texel without any gain or offset, so a texture that sets
    // one would lose it in the record.
    if (!ReadsPlainUV(texture) || !IsDefault(texture, "color_gain", compute::float3{1.0f}) ||
        !IsDefault(texture, "color_offset", compute::float3{0.0f}))
        return false;
    // The closure code samples at the fraction of uv, which repeats the image. An unset mode is
    // accepted along with the two repeating ones; any other would look different outside [0, 1).
    for (const char *wrap : {"wrap_u", "wrap_v"}) {
        const std::string mode = StringInput(texture, wrap);
        if (!mode.empty() && mode != "repeat" && mode != "periodic") return false;
    }
    const std::string space = StringInput(texture, "space");
    if (space.empty() || space == "auto") return true;
    // Compares node addresses along the direct link, so a texture behind a normal_map is not taken
    // for the base colour and is expected to be raw. A null root also leads to the raw
    // expectation.
    const bool baseColor = root && LinkedNode(*root, "base_color", nodes) == &texture;
    return TextureColorSpace(texture, space, StringInput(texture, "texture"), nodes) ==
           (baseColor ? COLOR_SPACE::SRGB : COLOR_SPACE::RAW);
}

} // namespace

// Decides which path the handler takes for a material. An instance without a graph material is
// refused, whereas an empty graph passes and later gets the default record.
bool IsUberMaterial(const MaterialInstance &instance) {
    const auto *graphInstance = dynamic_cast<const GraphMaterialInstance *>(&instance);
    const std::shared_ptr<const GraphMaterial> material = graphInstance ? graphInstance->GetMaterial() : nullptr;
    if (!material) return false;
    const GraphNode *root = material->RootNode().get();
    for (const auto &[name, node] : material->Nodes()) {
        // Nodes that nothing links to are tested as well, so a single foreign node moves the whole
        // material to the plan path. A node that is not a ShaderNode has an empty token and is
        // refused here.
        const std::string &token = Token(node.get());
        if (token != "standard_surface" && token != "normal_map" && token != "tex2d" && token != "tex_ptex")
            return false;
        if (token == "tex2d" && !RecordReadsTexture(*node, root, material->Nodes())) return false;
    }
    return true;
}

// Fills the record in three passes: stored root values, then the four texture slots, then the Ptex
// base colour, which may replace the stored colour from the first pass.
UberMaterialData GetUberMaterialData(const DeviceResource *resource, const GraphMaterialInstance &instance,
                                     std::vector<int> &textureIndices,
                                     std::vector<UberPrimvarBinding> &faceIdBindings,
                                     std::vector<UberPrimvarBinding> &uvBindings) {
    UberMaterialData d;
    // The record's own initializer leaves zeros here, and (0, 0) would read as slot 0 bound to
    // texture 0. Negative values are what the closure code skips.
    for (compute::int2 &slot : d.textureIdx) slot = compute::int2{-1, -1};
    const std::shared_ptr<const GraphMaterial> material = instance.GetMaterial();
    const GraphNode *root = material ? material->RootNode().get() : nullptr;
    // Returns before anything is appended, so such a material takes no space in the shared lists.
    if (!root || Token(root) != "standard_surface" || !resource) return d;

    // Stored values, whether linked or not; an input the node lacks keeps the
    // record's default.
    const auto &inputs = root->Inputs();
    const auto f = [&](const char *name, float &out) {
        if (const auto it = inputs.find(name); it != inputs.end()) out = it->second.floatValue;
    };
    const auto f3 = [&](const char *name, compute::float3 &out) {
        if (const auto it = inputs.find(name); it != inputs.end()) out = it->second.vectorValue.xyz();
    };
    f("base", d.base);
    f3("base_color", d.base_color);
    f("diffuse_roughness", d.diffuse_roughness);
    f("metalness", d.metalness);
    f("specular", d.specular);
    f3("specular_color", d.specular_color);
    f("specular_roughness", d.specular_roughness);
    f("specular_IOR", d.specular_IOR);
    f("specular_anisotropy", d.specular_anisotropy);
    f("specular_rotation", d.specular_rotation);
    f("transmission", d.transmission);
    f3("transmission_color", d.transmission_color);
    f("transmission_depth", d.transmission_depth);
    f("dispersion", d.dispersion);
    f("extra_roughness", d.extra_roughness);
    f("subsurface", d.subsurface);
    f3("subsurface_color", d.subsurface_color);
    f3("subsurface_radius", d.subsurface_radius);
    f("subsurface_scale", d.subsurface_scale);
    f("subsurface_anisotropy", d.subsurface_anisotropy);
    f("sheen", d.sheen);
    f3("sheen_color", d.sheen_color);
    f("sheen_roughness", d.sheen_roughness);
    f("coat", d.coat);
    f3("coat_color", d.coat_color);
    f("coat_roughness", d.coat_roughness);
    f("coat_IOR", d.coat_IOR);
    f("coat_anisotropy", d.coat_anisotropy);
    f("coat_rotation", d.coat_rotation);
    f3("coat_normal", d.coat_normal);
    f("thin_film_IOR", d.thin_film_IOR);
    f("thin_film_thickness", d.thin_film_thickness);
    f3("opacity", d.opacity);
    // The two switches are stored as integers, which the helpers above do not read.
    if (const auto it = inputs.find("thin_walled"); it != inputs.end()) d.thin_walled = it->second.intValue;
    if (const auto it = inputs.find("specular_schlick"); it != inputs.end())
        d.specular_schlick = it->second.intValue;
    f("emission", d.emission);
    f3("emission_color", d.emission_color);

    const NodeMap &nodes = material->Nodes();
    // The position of a name is its slot number, and the switch in FillClosureWithUberData relies
    // on this order. Changing one side requires changing the other.
    static const std::array<std::string, kUberTextureSlots> slotInputs{"base_color", "normal", "specular_roughness",
                                                                       "metalness"};
    for (int k = 0; k < kUberTextureSlots; ++k)
        FillTextureSlot(d, k, ConnectedTexture(*root, nodes, slotInputs[k]), *resource, textureIndices);

    // A base_color link leads to one node, so a Ptex node here means that slot 0 stayed empty in
    // the loop above.
    const GraphNode *ptex = LinkedNode(*root, "base_color", nodes);
    if (ptex && Token(ptex) == "tex_ptex") {
        // The node's fallback takes the place of the root's stored colour. It is the colour shown
        // when the texture has no slot, and it is also handed to the atlas lookup.
        if (const auto it = ptex->Inputs().find("fallback"); it != ptex->Inputs().end())
            d.base_color = it->second.vectorValue.xyz();
        const auto slot = resource->textures.textureSlots.find(StringInput(*ptex, "texture"));
        // Without a loaded texture the index stays -1, which turns the Ptex lookup off, and no
        // bindings are appended.
        if (slot != resource->textures.textureSlots.end()) {
            d.ptexBaseColorIdx = static_cast<int>(slot->second);
            d.ptexFaceIdBindingRange = CollectPrimvarBindings(*resource, material->Name(), "ptexFaceId", faceIdBindings);
            d.ptexUVBindingRange = CollectPrimvarBindings(*resource, material->Name(), "ptexUV", uvBindings);
        }
    }
    return d;
}

} // namespace orvane
