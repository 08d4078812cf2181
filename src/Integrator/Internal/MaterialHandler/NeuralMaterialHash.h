#pragma once
// The 64-bit content hash of a material that names its neural latent files
// and its bake files: node names, input parameter names and the bytes of
// float-valued inputs, combined in name order, so that the order in which a
// graph was built, its material name, node types, links and outputs do not
// matter.

#include <cstdint>

namespace orvane {
class Material;
}

namespace bake {

// For a graph material: H = 0, then for each node in ascending name order
// H = mix(H, d) with d = M(node name) mixed with e = mix(M(parameter name), v)
// for each input in ascending name order, where M is MurmurHash3_x86_32
// (seed 0) widened to 64 bits, v = M(the value's float bytes: 4, 8, 12 (no
// fourth component) or 16) for float inputs and 0 for int, string and other
// inputs, and mix(h, v) = h ^ (v + 0x9e3779b9 + (h << 6) + (h >> 2)). A
// graph without nodes, and a material that is not a graph material, hash
// to 0.
uint64_t HashMaterial(const orvane::Material *material);

} // namespace bake
