#pragma once
// The material resource a scene delegate hands a material Sprim: per
// terminal ("surface", "displacement", "volume", ...) a network of shader
// nodes and the relationships between their outputs and inputs, and the
// paths of the terminal nodes of all networks.

#include "USD_API.h"
#include "sdf/SdfPath.h"
#include "tf/TfToken.h"
#include "vt/VtValue.h"

#include <map>
#include <vector>

struct HdMaterialNode {
    SdfPath path;
    TfToken identifier;
    // Ordered by the name's text, as the parameters of a USD shader.
    std::map<TfToken, VtValue> parameters;
};

// The output `inputName` of node `inputId` (upstream) feeds the input
// `outputName` of node `outputId` (downstream).
struct HdMaterialRelationship {
    SdfPath inputId;
    TfToken inputName;
    SdfPath outputId;
    TfToken outputName;
};

struct HdMaterialNetwork {
    std::vector<HdMaterialRelationship> relationships;
    std::vector<HdMaterialNode> nodes;
    TfTokenVector primvars;
};

struct HdMaterialNetworkMap {
    std::map<TfToken, HdMaterialNetwork> map;
    std::vector<SdfPath> terminals;
};

template <>
struct VtTypeName<HdMaterialNetworkMap> {
    static std::string Get() { return "HdMaterialNetworkMap"; }
};

struct HdMaterialTerminalTokensType {
    TfToken surface{"surface"};
    TfToken displacement{"displacement"};
    TfToken volume{"volume"};
    TfToken light{"light"};
    TfToken lightFilter{"lightFilter"};
};
inline const HdMaterialTerminalTokensType HdMaterialTerminalTokens_storage{};
inline const HdMaterialTerminalTokensType *const HdMaterialTerminalTokens = &HdMaterialTerminalTokens_storage;
