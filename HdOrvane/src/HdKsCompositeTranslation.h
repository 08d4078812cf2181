#pragma once
// The source nodes that need more than the generic parameter copy: Arnold
// layer and mix nodes (numbered layers, opacities and blend modes of a
// "composite_value"), Houdini ramps (a key node and a value node filling
// one "ramp") and MaterialX separate and extract nodes (four-component
// copies and the split mode of a "separate"). Writes are unforced, as in
// HdKsNodeParameters.h; the core node exists before these run.

#include "HdKsNodeParameters.h"

NodeTranslation &TranslateLayeredComposite(NodeTranslation &record, const std::string &identifier,
                                           orvane::GraphNode *node, const PXR_NS::HdMaterialNode &source);
void TranslateHoudiniRamp(orvane::GraphNode *ramp, const PXR_NS::HdMaterialNode &keyNode, const PXR_NS::HdMaterialNode &valueNode);
NodeTranslation &TranslateVectorSplitParameters(NodeTranslation &record, const std::string &identifier,
                                                orvane::GraphNode *node, const PXR_NS::HdMaterialNode &source);
void TranslateSeparateExtract(const NodeTranslation &record);
