#include "HdKsTextureCoordinates.h"

#include "HdKsPreviewTranslation.h"
#include "HdKsPrimvarNames.h"

#include "Internal/Utility/UdimTiles.h"
#include "Scene/ShaderGraph/ShaderGraph.h"
#include "Scene/ShaderGraph/ShaderNode.h"

#include <cmath>
#include <unordered_set>
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

using orvane::GraphNode;
using orvane::compute::float2;
using orvane::compute::float3;

namespace {

constexpr const char *kTransform = "UsdTransform2d";
constexpr const char *kReaderPrefix = "UsdPrimvarReader_";
constexpr double kPi = 3.14159265358979323846;

// The arithmetic modes the general form uses, and what it reads the hit's
// uv with: a "shader_globals" node of type 0, under a name no network node
// has.
constexpr int kMultiply = 3, kRotate = 29, kAdd = 0;
constexpr int kGlobalsUV = 0;
constexpr const char *kHitUVNode = "__st";

bool IsReader(const HdMaterialNode &node) { return node.identifier.GetString().rfind(kReaderPrefix, 0) == 0; }

// The hit's uv as a node: the hit's texture coordinates are no primvar the
// core's readers look up.
std::string HitUV(orvane::ShaderGraph &graph) {
    GraphNode *uv = graph.CreateNode("shader_globals", kHitUVNode).get();
    if (!uv) return {};
    uv->SetValue("type", kGlobalsUV, false);
    return kHitUVNode;
}

class Coordinates {
public:
    Coordinates(const HdMaterialNetwork &network, orvane::ShaderGraph &graph, const HdKsNodeNaming &coreName,
                const HdKsNodeNaming &relativeName)
        : network(network), graph(graph), coreName(coreName), relativeName(relativeName) {}

    void Connect(const HdMaterialNode &texture) {
        const std::string name = coreName(texture.path);
        GraphNode *core = graph.Node(name).get();
        const HdMaterialNode *st = Upstream(texture.path, "st");
        if (!core || !st) return;
        if (IsReader(*st)) {
            if (!ReadsPrimaryUV(*st)) Link(name, coreName(st->path));
            return;
        }
        if (st->identifier != kTransform) return;
        // A UDIM set's tile follows the st the texture receives, after the
        // transform, where the node's own placement keeps the tile of the
        // untransformed uv: for one, the transform is built, not folded.
        if (!orvane::IsUdimName(orvane::StringInput(*core, "texture")) && Fold(*core, *st)) return;
        Link(name, Build(*st));
    }

private:
    // The node feeding `input` of the node at `path`, or null.
    const HdMaterialNode *Upstream(const SdfPath &path, const char *input) const {
        for (const HdMaterialRelationship &link : network.relationships) {
            if (link.outputId != path || link.outputName != input) continue;
            for (const HdMaterialNode &node : network.nodes)
                if (node.path == link.inputId) return &node;
        }
        return nullptr;
    }

    void Link(const std::string &texture, const std::string &source) {
        if (!source.empty() && graph.Node(source)) graph.ConnectNodes(texture, "coord", source, "out");
    }

    // One transform of the hit's uv, as the texture's own: its uv is shifted
    // by o, scaled by the tiling S and turned by R about the centre c, so
    // R S (uv + o) - R c + c = R S uv + t for o = S^-1 (R^-1 (t - c) + c).
    bool Fold(GraphNode &texture, const HdMaterialNode &transform) const {
        const HdMaterialNode *in = Upstream(transform.path, "in");
        if (!in || !ReadsPrimaryUV(*in)) return false;
        const HdKsTransform2d t = ReadTransform2d(transform);
        const double sx = t.scale[0], sy = t.scale[1], degrees = t.rotation;
        if (!(std::isfinite(sx) && std::isfinite(sy) && std::isfinite(degrees) && sx != 0.0 && sy != 0.0 &&
              std::isfinite(t.translation[0]) && std::isfinite(t.translation[1])))
            return false;
        const double angle = degrees * kPi / 180.0, c = std::cos(angle), s = std::sin(angle);
        const double dx = t.translation[0] - 0.5, dy = t.translation[1] - 0.5;
        // R^-1 (t - c) + c, then S^-1.
        const double ox = (c * dx + s * dy + 0.5) / sx, oy = (-s * dx + c * dy + 0.5) / sy;
        texture.SetValue("tiling", float2{float(sx), float(sy)}, false);
        texture.SetValue("center_rotation", float(degrees), false);
        texture.SetValue("u_offset", float(ox), false);
        texture.SetValue("v_offset", float(oy), false);
        return true;
    }

    // The general form of a transform; the name of its last node, or empty.
    std::string Build(const HdMaterialNode &transform) {
        // A transform that feeds itself, directly or not, ends the walk.
        if (!building.insert(transform.path).second) return {};
        const HdKsTransform2d t = ReadTransform2d(transform);
        const std::string name = relativeName(transform.path);
        const std::string rotate = name + ":rotate", translate = name + ":translate";
        GraphNode *scale = graph.CreateNode("arithmetic", name).get();
        GraphNode *turn = graph.CreateNode("arithmetic", rotate).get();
        GraphNode *shift = graph.CreateNode("arithmetic", translate).get();
        if (!scale || !turn || !shift) return {};
        scale->SetValue("mode", kMultiply, false);
        scale->SetValue("X", float3{t.in[0], t.in[1], 0.0f}, false);
        scale->SetValue("Y", float3{t.scale[0], t.scale[1], 1.0f}, false);
        turn->SetValue("mode", kRotate, false);
        turn->SetValue("x_amount", t.rotation, false);
        shift->SetValue("mode", kAdd, false);
        shift->SetValue("Y", float3{t.translation[0], t.translation[1], 0.0f}, false);
        if (const HdMaterialNode *in = Upstream(transform.path, "in")) {
            const std::string source = in->identifier == kTransform ? Build(*in)
                                       : ReadsPrimaryUV(*in)        ? HitUV(graph)
                                                                    : coreName(in->path);
            if (!source.empty() && graph.Node(source)) graph.ConnectNodes(name, "X", source, "out");
        }
        graph.ConnectNodes(rotate, "X", name, "out");
        graph.ConnectNodes(translate, "X", rotate, "out");
        building.erase(transform.path);
        return translate;
    }

    const HdMaterialNetwork &network;
    orvane::ShaderGraph &graph;
    const HdKsNodeNaming &coreName;
    const HdKsNodeNaming &relativeName;
    std::unordered_set<SdfPath, SdfPath::Hash> building;
};

} // namespace

void ConnectTextureCoordinate(const HdMaterialNetwork &network, const HdMaterialNode &texture,
                              orvane::ShaderGraph &graph, const HdKsNodeNaming &coreName,
                              const HdKsNodeNaming &relativeName) {
    Coordinates(network, graph, coreName, relativeName).Connect(texture);
}

void LinkHitUVReaders(orvane::ShaderGraph &graph) {
    std::vector<std::string> readers;
    for (const auto &[name, node] : graph.Nodes()) {
        const auto *shader = dynamic_cast<const orvane::ShaderNode *>(node.get());
        if (!shader || shader->TypeToken() != "primvar_read") continue;
        if (orvane::StringInput(*node, "name") == HdKsPrimvarNames::kHitUV) readers.push_back(name);
    }
    if (readers.empty()) return;
    const std::string uv = HitUV(graph);
    if (uv.empty()) return;
    for (const std::string &reader : readers) graph.ConnectNodes(reader, "default", uv, "out");
}
