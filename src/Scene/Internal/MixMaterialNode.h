#pragma once
// "mix_surface": stochastic layering of up to eight surfaces. Per hit one
// layer is chosen at random, with the layer weights as probabilities, and
// that layer alone fills the closure; closures are never blended. Layers are
// tried from "layer_7" down: a layer takes the hit when its weight is at
// least the sample's u.x, otherwise u.x is lowered by the weight and the next
// one is tried, so with weights summing to at most 1 and u.x uniform in
// [0, 1) layer i is chosen with probability weight_i. The chosen layer
// receives the lowered u.
//
// Opacity is the weighted sum of the layers' opacities, the weights clamped
// by the budget left from the higher layers, so that it agrees with the
// choice; a layer that is always opaque adds its weight. Where a layer may
// let light through, a hit that stands has already been drawn in proportion
// to that opacity: "mode" 0 then chooses the layer by its share of the
// opacity (its weight times its opacity over their sum), so that what a
// layer lets through is not shaded as well.
//
// Which layers take part (linked to a surface; a link to a missing node or to
// another kind of node is reported and counts as unlinked), "mode" and which
// layers report an opacity are decided while building; the weights (which
// pattern nodes may drive) and the sample are read per hit. "mode" 1 scales
// the chosen closure's weight by total weight / chosen weight.

#include "Scene/ShaderGraph/BSDFNode.h"

#include <array>
#include <string>
#include <vector>

namespace orvane {

class MixMaterialNode : public BSDFNode {
public:
    static constexpr int kLayerCount = 8;

    explicit MixMaterialNode(std::string name);

    const std::string &TypeToken() const override;
    // Standard surface; the BSDF of a hit is the chosen layer's.
    BSDF_TYPE BSDFId() const override { return BSDF_STANDARD_SURFACE; }
    Var<float3> EvaluateOpacity(PlanBuilder &plan, Var<float2> u, GlobalsRef sg, const NodeMap &nodes) const override;
    // True when any layer may be other than fully opaque.
    bool EvaluateOpacity(const NodeMap &nodes) const override;
    Var<uint> FillClosure(PlanBuilder &plan, Var<float2> u, GlobalsRef sg, const NodeMap &nodes) const override;
    void FillTransmissionClosure(PlanBuilder &plan, Var<float2> u, GlobalsRef sg, const NodeMap &nodes) const override;

    // "layer_0" to "layer_7" and "weight_0" to "weight_7", shared by all mix
    // nodes.
    static const std::array<std::string, kLayerCount> &LayerNames();
    static const std::array<std::string, kLayerCount> &WeightNames();

private:
    struct Layer {
        int index;
        const BSDFNode *surface;
        Var<float> weight;
    };
    // Runs the upstream nodes of the linked weights (also of layers that do
    // not take part) and gives the layers that take part, in increasing
    // order, with their weights as read per hit.
    std::vector<Layer> PrepareLayers(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes) const;
    // Emits the stochastic choice over `layers`, highest first, as nested
    // branches (a hit that has chosen runs no further tests):
    // `chosen(layer, u)` builds what the chosen layer does, with u lowered by
    // the weights of the layers tried before it.
    template <typename Chosen>
    static void Choose(PlanBuilder &plan, Var<float2> u, const std::vector<Layer> &layers, Chosen chosen);
    // Emits each layer's share of the mix's opacity, highest layer first: its
    // weight clamped by the budget the higher layers left, times its opacity
    // (the weight alone for a layer that is always opaque), each added to
    // `opacity`; returns the shares in the order of `layers`.
    static std::vector<Var<float3>> OpacityShares(PlanBuilder &plan, Var<float2> u, GlobalsRef sg,
                                                  const NodeMap &nodes, const std::vector<Layer> &layers,
                                                  Var<float3> opacity);
};

} // namespace orvane
