#pragma once
// The bookkeeping of one graph evaluation while its plan is built: which node
// outputs have been published (VariableMap) and which nodes have been run
// (ExecutedSet), both per evaluation label ("default", "opac", a bump node's
// "_dx" context, ...). Keys are (node, output, label) triples compared field
// by field, so names cannot collide whatever characters they contain. None of
// this exists in a finished plan: there, a published output is a register.

#include "Scene/ShaderGraph/NodeGraph.h"
#include "Scene/ShaderGraph/PlanBuilder.h"

#include <compare>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>

namespace orvane {

// Input names that a filtered Execute follows.
using ParamSet = std::unordered_set<std::string>;

struct VariableKey {
    std::string node;
    std::string output;
    std::string label;
    auto operator<=>(const VariableKey &) const = default;
    bool operator==(const VariableKey &) const = default;
};

// A published node output: the register that holds it and the type tag of
// what was stored there last (GRAPH_DATA_INT to GRAPH_DATA_FLOAT4), which
// decides how a reader of another type converts it.
struct ComputeVariable {
    int32_t tag = GRAPH_DATA_FLOAT;
    Var<float4> value;

    template <typename T>
    static constexpr int32_t TagOf() {
        if constexpr (std::is_same_v<T, float>) return GRAPH_DATA_FLOAT;
        else if constexpr (std::is_same_v<T, float2>) return GRAPH_DATA_FLOAT2;
        else if constexpr (std::is_same_v<T, float3>) return GRAPH_DATA_FLOAT3;
        else if constexpr (std::is_same_v<T, float4>) return GRAPH_DATA_FLOAT4;
        else return GRAPH_DATA_INT; // int, uint and bool are stored as the bits of x
    }

    // The register operand that a step of the node writes this output to with
    // PlanLane::Store of a T, on every run of the step; records the tag.
    template <typename T>
    uint32_t Publish(PlanBuilder &plan) {
        tag = TagOf<T>();
        // An int store leaves y, z, w, which therefore keep their clearing.
        plan.NoteWrite(value, TagOf<T>() != GRAPH_DATA_INT);
        return value;
    }

    // Emits a step that stores `v` here (PlanLane::Store rules) and records
    // the tag.
    template <typename T>
    void Store(PlanBuilder &plan, Var<T> v);
};

class VariableMap {
public:
    // The variables of an evaluation over `nodes`, the graph's node map
    // (readers use it to tell a dangling link from an unrecorded one).
    explicit VariableMap(const NodeMap &nodes) : nodeMap{&nodes} {}

    const NodeMap &Nodes() const { return *nodeMap; }
    const ComputeVariable *Find(const VariableKey &key) const;
    // The entry, created (a new register, zero at the start of each run, tag
    // float) when missing.
    ComputeVariable &FindOrCreate(const VariableKey &key, PlanBuilder &plan);

    size_t size() const { return entries.size(); }
    auto begin() const { return entries.begin(); }
    auto end() const { return entries.end(); }

private:
    const NodeMap *nodeMap;
    std::map<VariableKey, ComputeVariable> entries;
};

// Nodes run per label. A node is marked when its Execute starts and finished
// when it returns; a link to a node that is marked but not finished closes a
// cycle.
class ExecutedSet {
public:
    void Mark(const std::string &node, const std::string &label) { started.emplace(node, label); }
    void Finish(const std::string &node, const std::string &label) { finished.emplace(node, label); }
    bool Contains(const std::string &node, const std::string &label) const {
        return started.count({node, label}) != 0;
    }
    bool Finished(const std::string &node, const std::string &label) const {
        return finished.count({node, label}) != 0;
    }
    size_t size() const { return started.size(); }

private:
    std::set<std::pair<std::string, std::string>> started;
    std::set<std::pair<std::string, std::string>> finished;
};

namespace detail {
template <typename T>
void StoreStep(const uint32_t *ops, const PlanLane &lane) {
    lane.Store(ops[1], lane.Read<T>(ops[0]));
}
} // namespace detail

template <typename T>
void ComputeVariable::Store(PlanBuilder &plan, Var<T> v) {
    plan.Emit<&detail::StoreStep<T>>({v, Publish<T>(plan)});
}

inline const ComputeVariable *VariableMap::Find(const VariableKey &key) const {
    const auto it = entries.find(key);
    return it == entries.end() ? nullptr : &it->second;
}

inline ComputeVariable &VariableMap::FindOrCreate(const VariableKey &key, PlanBuilder &plan) {
    auto it = entries.find(key);
    if (it == entries.end()) it = entries.emplace(key, ComputeVariable{GRAPH_DATA_FLOAT, plan.New<float4>()}).first;
    return it->second;
}

} // namespace orvane
