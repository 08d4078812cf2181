#pragma once
// The shader registry: on first use it creates every discovery plug-in that a
// library defined (a type whose base is NdrDiscoveryPlugin or
// SdrDiscoveryPlugin, with a factory), collects their results and has each
// parsed by the parser plug-in that claims its discovery type. Results no
// parser claims are not nodes.

#include "USD_API.h"
#include "sdr/SdrShaderNode.h"

#include <memory>
#include <mutex>
#include <vector>

class USD_API SdrRegistry {
public:
    static SdrRegistry &GetInstance();

    // The node of that identifier and source type; null when there is none.
    const SdrShaderNode *GetShaderNodeByIdentifierAndType(const TfToken &identifier, const TfToken &sourceType);
    // Identifiers of all nodes, in discovery order.
    NdrTokenVec GetNodeIdentifiers();
    // The source types of the parser plug-ins, in type-name order.
    NdrTokenVec GetAllNodeSourceTypes();

private:
    SdrRegistry() = default;
    void DiscoverOnce();

    std::mutex mutex;
    bool discovered = false;
    std::vector<std::unique_ptr<SdrShaderNode>> nodes;
    NdrTokenVec sourceTypes;
};
