/*
 * Supplies the two callbacks Maya needs for each node type: one makes the node object, the other
 * generates the type's attributes. The initialisers hold only configuration and hand it to
 * BaseInitialization, or to CompositeInitialization for the layered node. The core token they
 * pass, not the Maya type name, decides which inputs and outputs appear. An empty table means the
 * defaults: floats range from 0 to 1, three-float inputs are colours and the first output becomes
 * "outColor".
 */
#include "nodes/ShadingNodes.h"

#include "nodes/AttributeGeneration.h"

namespace {
// Maya calls a creator for each new node and owns the object it gets back, so nothing here deletes
// it.
template <typename Node>
void *Create() { return new Node; }
} // namespace

void *KestraStandardSurfaceCreator() { return Create<KestraStandardSurface>(); }
void *GemSurfaceCreator() { return Create<GemSurface>(); }
void *KestraMixValueCreator() { return Create<KestraMixValue>(); }
void *KestraColorCorrectCreator() { return Create<KestraColorCorrect>(); }
void *KestraFallOffCreator() { return Create<KestraFallOff>(); }
void *KestraNormalMapCreator() { return Create<KestraNormalMap>(); }
void *KestraShaderGlobalsCreator() { return Create<KestraShaderGlobals>(); }
void *KestraRandomColorCreator() { return Create<KestraRandomColor>(); }
void *KestraCompositeCreator() { return Create<KestraComposite>(); }
void *KestraTriplanarProjectionCreator() { return Create<KestraTriplanarProjection>(); }
void *KestraNoise2DCreator() { return Create<KestraNoise2D>(); }
void *KestraHairCreator() { return Create<KestraHair>(); }
void *KestraTwoSideCreator() { return Create<KestraTwoSide>(); }
void *KestraCurvatureCreator() { return Create<KestraCurvature>(); }
void *KestraAmbientOcclusionCreator() { return Create<KestraAmbientOcclusion>(); }
void *KestraMixSurfaceCreator() { return Create<KestraMixSurface>(); }
void *KestraTestNodeCreator() { return Create<KestraTestNode>(); }

MStatus KestraStandardSurfaceInitialization() {
    // Keyed by the names after renaming, hence "transmissionDispersion" for the core's
    // "dispersion". A float missing from both range tables would be limited to 0 to 1, which is
    // too narrow for "specularIOR" with its 0 to 3.
    const RangeMap hard{{"specularIOR", {0.0f, 3.0f}},      {"transmissionDepth", {0.0f, 100.0f}},
                        {"transmissionDispersion", {0.0f, 100.0f}}, {"subsurfaceScale", {0.0f, 10.0f}},
                        {"subsurfaceAnisotropy", {-1.0f, 1.0f}}, {"coatIOR", {0.0f, 5.0f}}};
    const RangeMap soft{{"emission", {0.0f, 1.0f}}}; // a slider range: emission may exceed 1
    const RenameMap inputs{{"normal", "normalCamera"}, {"dispersion", "transmissionDispersion"}};
    // A renamed output also takes the new name as its short name, so this one is "outColor" in
    // both forms rather than "oc".
    const RenameMap outputs{{"surface", "outColor"}};
    // "extraRoughness" is the attribute the core's "extra_roughness" makes;
    // stored scenes keep that name, so it is listed rather than renamed.
    const NameSet keyable{"base", "baseColor", "diffuseRoughness", "metalness", "specular", "specularColor",
                          "specularRoughness", "transmission", "transmissionColor", "transmissionDepth",
                          "transmissionScatter", "subsurface", "subsurfaceColor", "subsurfaceRadius", "coat",
                          "coatColor", "coatRoughness", "sheen", "sheenColor", "sheenRoughness", "emission",
                          "emissionColor", "opacity", "normalCamera", "extraRoughness"};
    // Without these entries both inputs would become colours instead of compounds with children
    // such as "normalCameraX".
    const NameSet vectors{"normalCamera", "coatNormal"};
    return BaseInitialization("OrvaneStandardSurface", "standard_surface", hard, soft, inputs, outputs, keyable,
                              vectors);
}

// "ior" has no underscore, so conversion alone would leave it in lower case, and
// "transmission_depth" would become "transmissionDepth". The renames give "IOR" and "depth", and
// the range table relies on those names.
MStatus GemSurfaceInitialization() {
    const RangeMap hard{{"IOR", {0.1f, 4.0f}}, {"depth", {0.0f, 100.0f}}, {"transmissionDispersion", {0.0f, 100.0f}}};
    const RenameMap inputs{{"dispersion", "transmissionDispersion"}, {"transmission_depth", "depth"}, {"ior", "IOR"}};
    const RenameMap outputs{{"surface", "outColor"}};
    return BaseInitialization("OrvaneGemSurface", "gem", hard, {}, inputs, outputs, {}, {});
}

// The keyable names are the generated Maya ones, "mix_0" rather than the core's "opacity_0". They
// cover layers 0 and 1, the two that start enabled.
MStatus KestraCompositeInitialization() {
    return CompositeInitialization("OrvaneComposite", "composite_value", {"input_0", "input_1", "mix_0", "mix_1"});
}

// "X" and "Y" here stand for whole inputs; the children of a compound are not checked against the
// keyable set.
MStatus KestraMixValueInitialization() {
    return BaseInitialization("OrvaneMixValue", "mix_value", RangeMap{}, {}, {}, {}, NameSet{"X", "Y", "alpha"}, {});
}
MStatus KestraColorCorrectInitialization() {
    return BaseInitialization("OrvaneColorCorrect", "color_correct", RangeMap{}, {}, {}, {}, NameSet{"in", "add", "contrast", "gain"}, {});
}
MStatus KestraFallOffInitialization() {
    return BaseInitialization("OrvaneFallOff", "fall_off", RangeMap{}, {}, {}, {}, NameSet{"X", "Y", "invert"}, {});
}
MStatus KestraNormalMapInitialization() {
    // Raises the upper limit of "intensity" from the default 1 to 10.
    return BaseInitialization("OrvaneNormalMap", "normal_map", RangeMap{{"intensity", {0.0f, 10.0f}}}, {}, {}, {}, NameSet{}, {});
}
MStatus KestraShaderGlobalsInitialization() {
    return BaseInitialization("OrvaneShaderGlobals", "shader_globals", RangeMap{}, {}, {}, {}, NameSet{"type"}, {});
}
MStatus KestraRandomColorInitialization() {
    return BaseInitialization("OrvaneRandomColor", "random_color", RangeMap{}, {}, {}, {}, NameSet{"input"}, {});
}
MStatus KestraTriplanarProjectionInitialization() {
    return BaseInitialization("OrvaneTriplanarProjection", "triplanar_projection", RangeMap{}, {}, {}, {}, NameSet{"X", "Y", "Z"}, {});
}
MStatus KestraNoise2DInitialization() {
    return BaseInitialization("OrvaneNoise2D", "noise2d", RangeMap{}, {}, {}, {}, NameSet{"amplitude"}, {});
}
MStatus KestraHairInitialization() {
    // Listed in its Maya form; "base_color" would match nothing, since the lookup follows the
    // conversion.
    return BaseInitialization("OrvaneHair", "hair", RangeMap{}, {}, {}, {}, NameSet{"baseColor"}, {});
}
MStatus KestraTwoSideInitialization() {
    return BaseInitialization("OrvaneTwoSide", "two_side", RangeMap{}, {}, {}, {}, NameSet{}, {});
}
MStatus KestraCurvatureInitialization() {
    // Reads the same core node as KestraAmbientOcclusionInitialization with the same tables, so
    // the two types get the same attributes and differ by name and id.
    return BaseInitialization("OrvaneCurvature", "ray_traced", RangeMap{}, {}, {}, {}, NameSet{"radius"}, {});
}
MStatus KestraAmbientOcclusionInitialization() {
    return BaseInitialization("OrvaneAmbientOcclusion", "ray_traced", RangeMap{}, {}, {}, {}, NameSet{"radius"}, {});
}
MStatus KestraMixSurfaceInitialization() {
    // No output rename is needed, because the first output without one becomes "outColor".
    return BaseInitialization("OrvaneMixSurface", "mix_surface", RangeMap{}, {}, {}, {}, NameSet{}, {});
}
MStatus KestraTestNodeInitialization() {
    // Uses the normal map's core node but without its range entry, so a float "intensity" stops at
    // 1 here instead of 10.
    return BaseInitialization("OrvaneTestNode", "normal_map", RangeMap{}, {}, {}, {}, NameSet{}, {});
}
