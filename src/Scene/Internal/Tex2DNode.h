#pragma once
// "tex2d": an image texture looked up at the shading point, its colour
// brought into the working colour space, scaled by "color_gain" and shifted
// by "color_offset" (both stored constants), published as "out" (always),
// "x", "y", "z" (when one of them is linked) and the alpha "a" (when linked),
// scaled by the stored "alpha_gain" and shifted by "alphaOffset".
//
// While the plan is built the node resolves "texture" to a bindless slot: a
// UDIM set ("UDIM"/"udim" in the name) to a table of slots by tile, a name
// with "<f>" to the first of its frame numbers padded to 2, 3 and 4 digits that
// is registered, any other name as it stands. The coordinate is the linked
// "coord", or the hit's uv with the optional offset/width, tiling and rotations
// applied; a transform whose stored value is at its default is not applied at
// all, so a link on it acts only while the stored value differs. A UDIM tile is
// chosen by the coordinate the node receives, before its own transforms: the
// linked "coord" (a named set of texture coordinates, or any coordinate a graph
// computes), else the hit's uv, so that a host's placement of the texture
// (Maya's place2dTexture) repeats within each tile; its column and row are kept
// within the set (UdimTileCoordinate). The tile is read at the coordinate
// within it. The coordinate lands in the image as "uv_origin" says
// (TextureLookup.h): 0, the default, puts uv (0, 0) at the image's lower-left
// corner as every host does; 1 at its upper-left, the order of scene files
// written before format version 2. Any other image than a tile then wraps each
// axis of the coordinate as the stored "wrap_u" and "wrap_v" say
// (TextureWrap.h; empty repeats). Without a bound texture the node gives
// "fallback" with "fallback_alpha", converted like a texel unless the stored
// "raw_fallback" is 1. With the stored "grey_alpha" 1 a two-channel image reads
// as (r, r, r) with alpha g.

#include "Internal/TextureColorSpaces.h"
#include "Internal/Utility/TextureLookup.h"
#include "Scene/ShaderGraph/ExecutableNode.h"

#include <string>
#include <vector>

namespace orvane {

class Tex2DNode : public ExecutableNode {
public:
    explicit Tex2DNode(std::string name);

    void GetTextureList(std::vector<std::string> &list) const override;
    const std::string &TypeToken() const override;
    void Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                 VariableMap &variables, const std::string &label) const override;
    using ExecutableNode::Execute;
};

// Where a texture node's uv (0, 0) lies in its image, by its "uv_origin":
// any value but 1 is the lower-left corner.
TextureOrigin Tex2DOrigin(const GraphNode &node);

// The decimal text of `value` right-aligned in at least `width` characters,
// filled with '0' ahead of any minus sign, as a stream with that fill does.
std::string convertToPaddedString(int value, int width);

// The colour-space code of a "space" name for a texture: the name table, or
// for "auto" the walk down the node's first linked outputs until a target
// input names a colour (sRGB) or a normal or bias (raw); ".tx" textures are
// always raw.
COLOR_SPACE TextureColorSpace(const GraphNode &node, const std::string &space, const std::string &texture,
                              const NodeMap &nodes);

} // namespace orvane
