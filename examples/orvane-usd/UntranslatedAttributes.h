#pragma once
// The attributes of USD's schemas that change a rendered picture and that
// the renderer does not translate, in one table (docs/usd.md's table of every
// such attribute lists the same rows as not translated), and the walk over a
// stage that finds which of them it authors.
//
// A row names the schema that defines the property: a prim type (its
// derived types too), an applied API schema, or a shader of the preview set
// by its id. A row without a property stands for the prim type itself, or
// for the API schema applied. A property counts as authored where it has an
// authored value (a default or time samples), an authored connection or
// authored targets, never its schema's fallback; a value the renderer
// renders as the schema defines it (the fallback, where the renderer renders
// that, and the tokens a row lists) leaves the row alone. Some rows hold
// only under a condition (a polygonal mesh, the scene-index path).
//
// The walk visits every prim of the stage once, and every prim of each
// prototype of its native instances once (named by its first instance's
// path), whatever their visibility. Its cost past the traversal is one
// lookup per authored property, and the check of the few that are in the
// table.

#include "HydraClient.h"

#include <pxr/usd/usd/stage.h>

#include <optional>
#include <string>
#include <vector>

namespace orvane::usd {

// When a row holds, past the property being authored.
enum class UntranslatedWhen {
    Always,
    PolygonalMesh,    // on a mesh whose subdivisionScheme is "none"
    LoneReset,        // "!resetXformStack!" without an op, on the scene-index path
    DrawModeApplies,  // the model's draw mode is none of "default" and "inherited"
    PerVertex,        // a primvar of vertex or varying interpolation
    Unconnected,      // a shader input whose value is authored but that nothing feeds
};

struct UntranslatedAttribute {
    // The schema: a prim type, an API schema, or the id of a shader of the
    // preview set ("UsdPreviewSurface", whose inputs the row names).
    const char *schema;
    // The attribute or relationship; empty for the prim type, or the API
    // schema applied; ending in ':' for every property under that prefix.
    const char *property;
    // What the renderer does instead, for the warning.
    const char *instead;
    // The renderer renders the schema's fallback as the schema defines it:
    // an authored fallback needs no warning.
    bool fallbackRendered = true;
    // Tokens (space separated) the renderer renders as defined besides the
    // fallback.
    const char *honoured = "";
    UntranslatedWhen when = UntranslatedWhen::Always;
    // A shader input's default, as the shader's definition gives it (USD's
    // shader registry is not consulted: it must not be made before a host
    // registers its own plug-ins); none for an input without one.
    std::optional<float> inputDefault = std::nullopt;
};

// The table, in the order of docs/usd.md's.
const std::vector<UntranslatedAttribute> &UntranslatedAttributes();

// A row the stage authors: the first prim that does (in traversal order),
// the property it authors (empty for a prim type or an API schema), and how
// many prims do.
struct UntranslatedUse {
    const UntranslatedAttribute *row = nullptr;
    std::string prim;
    std::string property;
    size_t prims = 0;
};

// Every row the stage authors, once each, in the table's order, for the way
// UsdImaging hands the stage over.
std::vector<UntranslatedUse> FindUntranslatedAttributes(const PXR_NS::UsdStageRefPtr &stage, Population population);

// The warning of a use: the prim, the attribute and its schema, what the
// renderer does instead, and how many more prims author it.
std::string UntranslatedWarning(const UntranslatedUse &use);

} // namespace orvane::usd
