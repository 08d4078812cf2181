#include "Scene/Internal/MixMaterialNode.h"

#include "Internal/Records/SurfaceClosure.h"
#include "Internal/NodeRegistry.h"
#include "Internal/Utility/StringUtils.h"
#include "Scene/Internal/SurfaceLinks.h"

#include <algorithm>

namespace orvane {

namespace {

// ops: total (written), count, then `count` weights. Raw weights in
// increasing layer order, unclamped.
void SumStep(const uint32_t *ops, const PlanLane &lane) {
    float total = 0.0f;
    for (uint32_t i = 0; i < ops[1]; ++i) total += lane.Read<float>(ops[2 + i]);
    lane.Store(ops[0], total);
}

// ops: weight, sample, take (written)
void TakeStep(const uint32_t *ops, const PlanLane &lane) {
    lane.Store(ops[2], lane.Read<float>(ops[0]) >= lane.Read<float2>(ops[1]).x);
}

// ops: sample, weight. The next layer tries the part of u.x beyond this one.
void LowerStep(const uint32_t *ops, const PlanLane &lane) {
    float4 &u = lane.Register(ops[0]);
    u.x -= lane.Read<float>(ops[1]);
}

// ops: the layer's BSDF, result, total, weight. The compensated weight makes
// the stochastic choice an unbiased estimate of the weighted sum; a layer of
// weight 0 (chosen only when u.x is exactly 0) contributes nothing rather
// than dividing by zero.
void CompensatedChoiceStep(const uint32_t *ops, const PlanLane &lane) {
    lane.Store(ops[1], lane.Read<uint>(ops[0]));
    const float w = lane.Read<float>(ops[3]);
    lane.Closure().weight = w > 0.0f ? lane.Read<float>(ops[2]) / w : 0.0f;
}

// ops: weight, budget left, w (written), w > 0 (written)
void BudgetStep(const uint32_t *ops, const PlanLane &lane) {
    float4 &remaining = lane.Register(ops[1]);
    const float w = std::min(lane.Read<float>(ops[0]), remaining.x);
    remaining.x -= w;
    lane.Store(ops[2], w);
    lane.Store(ops[3], w > 0.0f);
}

// ops: weight, budget left, share, opacity. A layer that is always opaque
// adds its share of the budget.
void OpaqueBudgetStep(const uint32_t *ops, const PlanLane &lane) {
    float4 &remaining = lane.Register(ops[1]);
    const float w = std::min(lane.Read<float>(ops[0]), remaining.x);
    remaining.x -= w;
    if (w > 0.0f) {
        lane.Store(ops[2], float3{w, w, w});
        lane.Store(ops[3], lane.Read<float3>(ops[3]) + float3{w, w, w});
    }
}

// ops: share, the layer's opacity, w, opacity
void AddScaledStep(const uint32_t *ops, const PlanLane &lane) {
    const float3 share = lane.Read<float3>(ops[1]) * lane.Read<float>(ops[2]);
    lane.Store(ops[0], share);
    lane.Store(ops[3], lane.Read<float3>(ops[3]) + share);
}

// ops: a layer's share of the opacity, the opacity, the layer's chance among
// the standing layers (written): the share's part of the opacity, 0 where
// nothing stands.
void StandingChanceStep(const uint32_t *ops, const PlanLane &lane) {
    const float3 share = lane.Read<float3>(ops[0]), opacity = lane.Read<float3>(ops[1]);
    const float standing = opacity.x + opacity.y + opacity.z;
    lane.Store(ops[2], standing > 0.0f ? (share.x + share.y + share.z) / standing : 0.0f);
}

template <size_t N>
std::array<std::string, N> Numbered(const char *prefix) {
    std::array<std::string, N> names;
    for (size_t i = 0; i < N; ++i) names[i] = utility::Numbered(prefix, i);
    return names;
}

const node_registry::AutoRegister mixMaterialNodeRegistration{
    "mix_surface", [](const std::string &name) -> ShaderNode * { return new MixMaterialNode(name); }};

} // namespace

// Both lists are built once, on first use, and only read afterwards.
const std::array<std::string, MixMaterialNode::kLayerCount> &MixMaterialNode::LayerNames() {
    static const auto names = Numbered<kLayerCount>("layer_");
    return names;
}

const std::array<std::string, MixMaterialNode::kLayerCount> &MixMaterialNode::WeightNames() {
    static const auto names = Numbered<kLayerCount>("weight_");
    return names;
}

MixMaterialNode::MixMaterialNode(std::string name) : BSDFNode{std::move(name)} {
    for (int i = 0; i < kLayerCount; ++i) {
        AddInput(LayerNames()[i], NodeParam{GRAPH_DATA_CLOSURE});
        AddInput(WeightNames()[i], 1.0f);
    }
    AddInput("mode", 0);
    AddOutput("out", NodeParam{GRAPH_DATA_CLOSURE});
}

const std::string &MixMaterialNode::TypeToken() const {
    static const std::string token = "mix_surface";
    return token;
}

std::vector<MixMaterialNode::Layer> MixMaterialNode::PrepareLayers(PlanBuilder &plan, GlobalsRef sg,
                                                                   const NodeMap &nodes) const {
    VariableMap variables{nodes};
    ExecutedSet executed;
    Execute(ParamSet{WeightNames().begin(), WeightNames().end()}, plan, sg, nodes, executed, variables, "default");
    std::vector<Layer> layers;
    for (int i = 0; i < kLayerCount; ++i)
        if (const BSDFNode *surface = LinkedNode<BSDFNode>(LayerNames()[i], nodes, plan))
            layers.push_back(Layer{i, surface, GetParam<float>(WeightNames()[i], plan, variables, "default")});
    return layers;
}

template <typename Chosen>
void MixMaterialNode::Choose(PlanBuilder &plan, Var<float2> u, const std::vector<Layer> &layers, Chosen chosen) {
    // The chosen layer may itself be stochastic and copy u in turn; this copy
    // keeps the caller's sample intact.
    const Var<float2> sample = plan.Copy(u);
    std::vector<PlanBuilder::Branch> branches;
    branches.reserve(layers.size());
    for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) {
        const Var<bool> take = plan.Temporary<bool>();
        plan.Emit<&TakeStep>({layer->weight, sample, take});
        branches.push_back(plan.If(take));
        chosen(*layer, sample);
        if (std::next(layer) == layers.rend()) break; // nothing is tried after the lowest layer
        plan.Else(branches.back());
        plan.Emit<&LowerStep>({sample, layer->weight});
    }
    for (auto branch = branches.rbegin(); branch != branches.rend(); ++branch) plan.EndIf(*branch);
}

Var<uint> MixMaterialNode::FillClosure(PlanBuilder &plan, Var<float2> u, GlobalsRef sg, const NodeMap &nodes) const {
    const CombiningGuard guard{*this};
    if (guard.Reentered(plan)) return plan.Constant<uint>(0u);
    const bool compensate = Inputs().at("mode").intValue == 1;
    const std::vector<Layer> layers = PrepareLayers(plan, sg, nodes);
    if (layers.empty()) return plan.Constant<uint>(0u);

    Var<float> total{};
    if (compensate) {
        total = plan.Temporary<float>();
        std::vector<uint32_t> ops{total, static_cast<uint32_t>(layers.size())};
        for (const Layer &layer : layers) ops.push_back(layer.weight);
        plan.Emit<&SumStep>(ops);
    }
    // Where the mix lets light through (a layer's opacity, or a glass's
    // after a rough bounce), the hit that stands was already drawn in
    // proportion to the opacity: the layers are chosen by their shares of
    // it, so that a layer the light passes is not shaded a second time (the
    // glass of a lambert-and-glass mix, chosen again, reflected nothing and
    // lost a tenth of the light).
    std::vector<Layer> choice = layers;
    const auto seesThrough = [&nodes](const Layer &layer) { return layer.surface->EvaluateOpacity(nodes); };
    if (!compensate && std::any_of(layers.begin(), layers.end(), seesThrough)) {
        const Var<float3> opacity = plan.New<float3>();
        const std::vector<Var<float3>> shares = OpacityShares(plan, u, sg, nodes, layers, opacity);
        for (size_t i = 0; i < layers.size(); ++i) {
            choice[i].weight = plan.Temporary<float>();
            plan.Emit<&StandingChanceStep>({shares[i], opacity, choice[i].weight});
        }
    }
    const Var<uint> result = plan.New<uint>(); // 0 when no layer is chosen
    Choose(plan, u, choice, [&](const Layer &layer, Var<float2> sample) {
        const Var<uint> bsdf = layer.surface->FillClosure(plan, sample, sg, nodes);
        if (compensate) plan.Emit<&CompensatedChoiceStep>({bsdf, result, total, layer.weight});
        else plan.Emit<&AssignStep<uint>>({bsdf, result});
    });
    return result;
}

void MixMaterialNode::FillTransmissionClosure(PlanBuilder &plan, Var<float2> u, GlobalsRef sg,
                                              const NodeMap &nodes) const {
    const CombiningGuard guard{*this};
    if (guard.Reentered(plan)) return;
    const std::vector<Layer> layers = PrepareLayers(plan, sg, nodes);
    if (layers.empty()) return;
    Choose(plan, u, layers, [&](const Layer &layer, Var<float2> sample) {
        layer.surface->FillTransmissionClosure(plan, sample, sg, nodes);
    });
}

Var<float3> MixMaterialNode::EvaluateOpacity(PlanBuilder &plan, Var<float2> u, GlobalsRef sg,
                                             const NodeMap &nodes) const {
    const CombiningGuard guard{*this};
    if (guard.Reentered(plan)) return plan.Constant(float3{1.0f, 1.0f, 1.0f});
    const std::vector<Layer> layers = PrepareLayers(plan, sg, nodes);
    if (layers.empty()) return plan.Constant(float3{});

    const Var<float3> opacity = plan.New<float3>();
    OpacityShares(plan, u, sg, nodes, layers, opacity);
    return opacity;
}

std::vector<Var<float3>> MixMaterialNode::OpacityShares(PlanBuilder &plan, Var<float2> u, GlobalsRef sg,
                                                        const NodeMap &nodes, const std::vector<Layer> &layers,
                                                        Var<float3> opacity) {
    std::vector<Var<float3>> shares(layers.size());
    const Var<float> remaining = plan.Copy(plan.Constant(1.0f));
    for (size_t i = layers.size(); i-- > 0;) {
        const Layer &layer = layers[i];
        shares[i] = plan.New<float3>();
        if (!layer.surface->EvaluateOpacity(nodes)) {
            plan.Emit<&OpaqueBudgetStep>({layer.weight, remaining, shares[i], opacity});
            continue;
        }
        const Var<float> w = plan.Temporary<float>();
        const Var<bool> positive = plan.Temporary<bool>();
        plan.Emit<&BudgetStep>({layer.weight, remaining, w, positive});
        PlanBuilder::Branch branch = plan.If(positive);
        plan.Emit<&AddScaledStep>({shares[i], layer.surface->EvaluateOpacity(plan, u, sg, nodes), w, opacity});
        plan.EndIf(branch);
    }
    return shares;
}

bool MixMaterialNode::EvaluateOpacity(const NodeMap &nodes) const {
    const CombiningGuard guard{*this};
    if (guard.Reentered()) return false;
    for (const std::string &name : LayerNames()) {
        const BSDFNode *surface = LinkedNodeOf<BSDFNode>(*this, name, nodes);
        if (surface && surface->EvaluateOpacity(nodes)) return true;
    }
    return false;
}

} // namespace orvane
