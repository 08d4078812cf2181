#include "Integrator/Internal/MaterialHandler/NeuralMaterialHash.h"

#include "Internal/Utility/MurmurHash3.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/ShaderGraph/GraphNode.h"
#include "Scene/ShaderGraph/NodeParam.h"

#include <string>

namespace bake {

namespace {

uint64_t M(const void *bytes, size_t count) {
    return MurmurHash3_x86_32(bytes, static_cast<int>(count), 0u);
}
uint64_t M(const std::string &s) { return M(s.data(), s.size()); }

uint64_t Mix(uint64_t h, uint64_t v) { return h ^ (v + 0x9e3779b9ull + (h << 6) + (h >> 2)); }

uint64_t ValueHash(const orvane::NodeParam &p) {
    const float v[4] = {p.vectorValue.x, p.vectorValue.y, p.vectorValue.z, p.vectorValue.w};
    switch (p.type) {
    case orvane::GRAPH_DATA_FLOAT: return M(&p.floatValue, sizeof(float));
    case orvane::GRAPH_DATA_FLOAT2: return M(v, 2 * sizeof(float));
    case orvane::GRAPH_DATA_FLOAT3: return M(v, 3 * sizeof(float));
    case orvane::GRAPH_DATA_FLOAT4: return M(v, 4 * sizeof(float));
    default: return 0;
    }
}

} // namespace

uint64_t HashMaterial(const orvane::Material *material) {
    const auto *graph = dynamic_cast<const orvane::GraphMaterial *>(material);
    if (!graph) return 0;
    uint64_t h = 0;
    // Both maps are ordered by name in ascending byte order, and parameter
    // names are unique within a node, so the name order alone fixes the
    // combination order.
    for (const auto &[name, node] : graph->Nodes()) {
        uint64_t d = M(name);
        if (node) {
            for (const auto &[param, value] : node->Inputs()) d = Mix(d, Mix(M(param), ValueHash(value)));
        }
        h = Mix(h, d);
    }
    return h;
}

} // namespace bake
