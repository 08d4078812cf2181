#pragma once
// "cell_noise": procedural 3-D noise of the linked "in" or, unlinked, of the
// object-space position, chosen by the stored "pattern" while building (a
// link on it has no effect) and published with the float3 store:
// - cellular patterns, computed here from one hashed feature point per unit
//   cell over the 27 cells around the point, summed ("additive" non-zero,
//   normalized by the weights) or maximized over "octaves" octaves (clamped
//   to [0, 64]; none gives 0) whose frequency grows by "lacunarity" and whose
//   weight falls by 0.75: "noise1"/"noise2" 1 - F1, "cell1"/"cell2" a random
//   value of the nearest cell in [-1, 1], "worley1" F1, "worley2" F2, all
//   at the position times "tiling"; any other name, the default "Noise1"
//   among them, is "noise1";
// - the "mtlx_" patterns of MaterialX's noise nodes (MaterialXNoise.h), on
//   the untiled position: "mtlx_cell_noise_3d", "mtlx_noise3d" (x
//   "amplitude" + "pivot"), "mtlx_fractal3d_noise" ("octaves",
//   "lacunarity", "distortion" as the diminish factor, x "amplitude"),
//   "mtlx_worley_noise_3d" ("jitter", style "octaves"), and the four
//   "mtlx_unified_noise_3d_" perlin, cell, worley (style "additive") and
//   fractal, which remap to "out_min".."out_max" when "output_channel" is 1.

#include "Scene/ShaderGraph/ExecutableNode.h"

#include <orvane/compute/Math.h>

namespace orvane {

// What one octave of the cellular patterns keeps.
enum class CellularPattern : uint32_t {
    Noise = 0,   // 1 - F1
    Cell = 1,    // 2 R(nearest feature point) - 1
    Worley1 = 2, // F1
    Worley2 = 3, // F2
};

// The cellular noise of `p` (already tiled), in [0, 1]: what every
// "cell_noise" node with a cellular pattern computes per shading point.
float cell_noise_eval(const compute::float3 &p, CellularPattern pattern, int32_t octaves, bool additive,
                      float lacunarity) noexcept;

class CellNoiseNode : public ExecutableNode {
public:
    explicit CellNoiseNode(std::string name);

    const std::string &TypeToken() const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;
};

} // namespace orvane
