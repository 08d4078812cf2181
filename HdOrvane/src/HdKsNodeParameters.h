#pragma once
// Finishing a core node made from a node of a USD material network: the
// source's parameters are copied through the foreign-shader property table
// by their held type, then the adjustments no one-to-one property row can
// express are applied (texture colour spaces, shader-state selectors, the
// operation of MaterialX maths, colour and noise nodes, automatic bump, and
// last USD's preview nodes, HdKsPreviewTranslation.h).
// Every write is unforced: it lands only on an input the core node declares
// with that value type.

#include <pxr/imaging/hd/material.h>

#include <string>

namespace orvane {
class GraphNode;
}

// What the network walk hands the per-node translators; borrowed references
// that live for the two calls on one node.
struct NodeTranslation {
    const std::string *identifier = nullptr;
    orvane::GraphNode *node = nullptr;
    const PXR_NS::HdMaterialNode *source = nullptr;
};

NodeTranslation &TranslateNodeParameters(NodeTranslation &record, const std::string &identifier,
                                         orvane::GraphNode *node, const PXR_NS::HdMaterialNode &source);
void TranslateNodeSpecials(const NodeTranslation &record);

// One parameter of a source node of type `identifier` onto the core node,
// by its held type, as TranslateNodeParameters copies each (without the
// property-table test).
void TransferNodeParameter(orvane::GraphNode *node, const std::string &identifier, const std::string &name,
                           const PXR_NS::VtValue &value);
