#pragma once
// USD's preview shading nodes as USD's shader definitions define them:
// UsdPreviewSurface (a "standard_surface"), UsdUVTexture (a "tex2d") and the
// UsdPrimvarReader_* family (a "primvar_read"; the string reader has no core
// node). Hydra hands over only the inputs a stage authors, so every other
// input takes the definition's default here, through the same property rows
// as an authored value. What no one-to-one row can say is done here too: the
// metallic or specular workflow, the specular layer's Schlick reflectance of
// the ior's F0 (for every ior from 0 up; an ior below 1 reflects as its
// inverse, without total internal reflection), the emission weight, the float opacity on
// the core's colour opacity, a texture's colour space, wrap modes and the
// alpha parts of its scale, bias and fallback, a reader's fallback of any
// type and the name it reads (HdKsPrimvarNames.h).
// Writes are unforced, as in HdKsNodeParameters.h.

#include "HdKsNodeParameters.h"

namespace orvane {
class GraphNode;
}

// Whether the identifier is one of the nodes above.
bool IsPreviewShader(const std::string &identifier);

// Whether the node is a primvar reader of the hit's texture coordinates
// (HdKsPrimvarNames.h): what a hit's uv is.
bool ReadsPrimaryUV(const PXR_NS::HdMaterialNode &node);

// A UsdTransform2d's inputs, the definition's defaults where unauthored:
// result = rotate(in x scale) + translation, the rotation counter-clockwise
// in degrees.
struct HdKsTransform2d {
    float in[2] = {0.0f, 0.0f};
    float scale[2] = {1.0f, 1.0f};
    float rotation = 0.0f;
    float translation[2] = {0.0f, 0.0f};
};
HdKsTransform2d ReadTransform2d(const PXR_NS::HdMaterialNode &node);

// Finishes the core node of such a node, after the property transfer.
void TranslatePreviewShader(const NodeTranslation &record);

// Whether a link into `input` of `downstream` drives anything: in the
// metallic workflow the specular colour does not, in the specular workflow
// the metallic does not.
bool PreviewLinkCarries(const PXR_NS::HdMaterialNode &downstream, const PXR_NS::TfToken &input);

// A link from a string primvar reader: the downstream input takes the
// reader's fallback (the core reads no string primvars; a warning says so).
void ConnectStringReader(orvane::GraphNode *downstream, const std::string &downstreamType, const std::string &input,
                         const PXR_NS::HdMaterialNode &reader);

// After the links: the workflow of the surface's specular layer, which
// depends on whether its specular colour is linked.
void FinishPreviewSurface(orvane::GraphNode &surface, const PXR_NS::HdMaterialNode &source);

// After the links: what a texture takes from its file (whether it can be
// read, warned about naming `prim`; the colour space of "auto" and the wrap
// modes of "useMetadata", HdKsTextureFile.h).
void FinishPreviewTexture(orvane::GraphNode &texture, const PXR_NS::HdMaterialNode &source, const std::string &prim);

// A texture read as a tangent-space normal map: its scale and bias give the
// normal itself in [-1, 1], where the core's normal map decodes a colour in
// [0, 1]; the texture's gain and offset are halved and shifted to meet it.
// Left to the file, its colour space is raw: a normal is data, as the
// surface's definition says of its normal input, whatever an 8-bit file's
// own colour space suggests.
void PrepareNormalTexture(orvane::GraphNode &texture, const PXR_NS::HdMaterialNode &source);
