/*
 * Defines the parameter interface of the five operators as static tables. For each operator an
 * array of names comes first, then a template list that points into it by index and adds type,
 * size, defaults, menu and range. Defaults, ranges and menus used by more than one parameter are
 * defined once at the top. The templates hold addresses, not copies, so all these objects live at
 * namespace scope for as long as the library is loaded. Inserting a name shifts the indices used
 * here and in the node classes that read the arrays.
 */
#include "ParameterTemplates.h"

// Everything here is constant-initialised, so the node classes' tables,
// built from these names on first use, never see them unmade.

namespace orvhou {
namespace {

// Both ends of the library's own ranges hold the value inside them.
constexpr PRM_RangeFlag Bounded = PRM_RangeFlag(1);
// The menu type of every menu here.
constexpr PRM_ChoiceListType MenuType = PRM_ChoiceListType(4097);

// Own defaults are single objects; 1.92 and 0.02 are single-precision
// constants widened to the parameter's double, as the renderer's nodes
// hold them.
PRM_Default LacunarityDefault(1.92f);
// Shared by both noise lists, so a change here alters the cell and the Perlin node together. As a
// single object it suits parameters of size 1 only; a vector parameter needs one default per
// component.
PRM_Default OctavesDefault(1);
PRM_Default OutputChannelDefault(1);
PRM_Default DistortionDefault(0);
PRM_Default RadiusDefault(0.02f);
PRM_Default FallOffDefault(0);

// Since both ends are bounded, a typed 7 is held at 5, not merely put beyond the slider's end.
const PRM_Range LacunarityRange(Bounded, 0, Bounded, 5);
const PRM_Range OctavesRange(Bounded, 1, Bounded, 8);
// The Perlin node picks its output type from this value and has a case for each of 1 to 4, so
// widening the range needs new cases there.
const PRM_Range OutputChannelRange(Bounded, 1, Bounded, 4);
const PRM_Range DistortionRange(Bounded, 0, Bounded, 1);
const PRM_Range RadiusRange(Bounded, 0, Bounded, 1);
const PRM_Range FallOffRange(Bounded, 0, Bounded, 1);

// The pattern is a string parameter, so what is stored is the token, such as "cell1", and not the
// position. Reordering the items therefore keeps saved values valid, while renaming a token does
// not. The empty name at the end stops Houdini's walk over the items.
PRM_Name PatternItems[] = {
    PRM_Name("noise1", "Noise1"), PRM_Name("noise2", "Noise2"),   PRM_Name("cell1", "Cell1"),
    PRM_Name("cell2", "Cell2"),   PRM_Name("worley1", "Worley1"), PRM_Name("worley2", "Worley2"),
    PRM_Name(),
};
PRM_ChoiceList PatternMenu(MenuType, PatternItems);

// The ordinal parameters hold the item's position: 0 AO, 1 Curvature.
PRM_Name ModeItems[] = {PRM_Name("0", "AO"), PRM_Name("1", "Curvature"), PRM_Name()};
PRM_ChoiceList ModeMenu(MenuType, ModeItems);

// As with the mode, the position is the stored value: 2 means "both". Inserting an item before
// another changes the meaning of values already saved.
PRM_Name OutputModeItems[] = {PRM_Name("0", "positive"), PRM_Name("1", "negative"), PRM_Name("2", "both"),
                              PRM_Name()};
PRM_ChoiceList OutputModeMenu(MenuType, OutputModeItems);

} // namespace

// The volume node's inputs and the templates below share these tokens, so the order here matters
// to both.
PRM_Name VolumeNames[9] = {
    PRM_Name("density_scale", "Density Scale"),
    PRM_Name("density", "Density"),
    PRM_Name("albedo", "Albedo"),
    PRM_Name("phase", "Phase"),
    PRM_Name("secondary_phase", "Secondary Phase"),
    PRM_Name("phase_blend", "Phase Blend"),
    PRM_Name("emission", "Emission"),
    PRM_Name("emission_color", "Emission Color"),
    PRM_Name("indirect_emission_scale", "Indirect Emission Scale"),
};

// The name index jumps from 0 to 2 because "density" has no parameter. From there on a template's
// position is one less than its name's index: "albedo" is template 1 but name 2.
PRM_Template VolumeTemplates[] = {
    PRM_Template(PRM_FLT, 1, &VolumeNames[0], PRMoneDefaults, nullptr, &PRMexpRange),
    PRM_Template(PRM_RGB, 3, &VolumeNames[2], PRMoneDefaults),
    PRM_Template(PRM_FLT, 1, &VolumeNames[3], PRMzeroDefaults, nullptr, &PRMfullunitRange),
    PRM_Template(PRM_FLT, 1, &VolumeNames[4], PRMzeroDefaults, nullptr, &PRMfullunitRange),
    PRM_Template(PRM_FLT, 1, &VolumeNames[5], PRMzeroDefaults, nullptr, &PRMbiasRange),
    PRM_Template(PRM_FLT, 1, &VolumeNames[6], PRMzeroDefaults, nullptr, &PRMexpRange),
    PRM_Template(PRM_RGB, 3, &VolumeNames[7], PRMoneDefaults),
    PRM_Template(PRM_FLT, 1, &VolumeNames[8], PRMoneDefaults),
    PRM_Template(),
};

// Eight names for eight templates, in the same order as the rows of the cell-noise node, whose
// parameters are enabled and disabled by these tokens.
PRM_Name CellNoiseNames[8] = {
    PRM_Name("in", "In"),
    PRM_Name("pattern", "Pattern"),
    PRM_Name("additive", "Additive"),
    PRM_Name("amplitude", "Amplitude"),
    PRM_Name("lacunarity", "Lacunarity"),
    PRM_Name("octaves", "Octaves"),
    PRM_Name("tiling", "Tiling"),
    PRM_Name("output_channel", "Output channel"),
};

// The size-3 parameters use Houdini's shared array of ones, which has a value for each component,
// so "in" and "tiling" start at 1, 1, 1. The toggle "additive" starts switched on.
PRM_Template CellNoiseTemplates[] = {
    PRM_Template(PRM_XYZ, 3, &CellNoiseNames[0], PRMoneDefaults),
    PRM_Template(PRM_STRING, 1, &CellNoiseNames[1], PRMzeroDefaults, &PatternMenu),
    PRM_Template(PRM_TOGGLE, 1, &CellNoiseNames[2], PRMoneDefaults),
    PRM_Template(PRM_FLT, 1, &CellNoiseNames[3], PRMoneDefaults),
    PRM_Template(PRM_FLT, 1, &CellNoiseNames[4], &LacunarityDefault, nullptr, &LacunarityRange),
    PRM_Template(PRM_INT, 1, &CellNoiseNames[5], &OctavesDefault, nullptr, &OctavesRange),
    PRM_Template(PRM_XYZ, 3, &CellNoiseNames[6], PRMoneDefaults),
    PRM_Template(PRM_INT, 1, &CellNoiseNames[7], &OutputChannelDefault, nullptr, &OutputChannelRange),
    PRM_Template(),
};

// Compared with the cell-noise names, "distortion" is added while "pattern" and "additive" are
// absent, so equal indices do not mean equal parameters: "octaves" is 4 here and 5 there.
PRM_Name PerlinNoiseNames[7] = {
    PRM_Name("in", "In"),
    PRM_Name("amplitude", "Amplitude"),
    PRM_Name("distortion", "Distortion"),
    PRM_Name("lacunarity", "Lacunarity"),
    PRM_Name("octaves", "Octaves"),
    PRM_Name("tiling", "Tiling"),
    PRM_Name("output_channel", "Output channel"),
};

// Lacunarity, octaves and output channel reuse the cell-noise defaults and ranges. The default
// output channel of 1 gives a new Perlin node a single float output.
PRM_Template PerlinNoiseTemplates[] = {
    PRM_Template(PRM_XYZ, 3, &PerlinNoiseNames[0], PRMoneDefaults),
    PRM_Template(PRM_FLT, 1, &PerlinNoiseNames[1], PRMoneDefaults),
    PRM_Template(PRM_FLT, 1, &PerlinNoiseNames[2], &DistortionDefault, nullptr, &DistortionRange),
    PRM_Template(PRM_FLT, 1, &PerlinNoiseNames[3], &LacunarityDefault, nullptr, &LacunarityRange),
    PRM_Template(PRM_INT, 1, &PerlinNoiseNames[4], &OctavesDefault, nullptr, &OctavesRange),
    PRM_Template(PRM_XYZ, 3, &PerlinNoiseNames[5], PRMoneDefaults),
    PRM_Template(PRM_INT, 1, &PerlinNoiseNames[6], &OutputChannelDefault, nullptr, &OutputChannelRange),
    PRM_Template(),
};

// These tokens are repeated as literals in the ray-traced node's rows, so a rename has to be made
// in both places.
PRM_Name RayTracedNames[6] = {
    PRM_Name("mode", "Mode"),         PRM_Name("output_mode", "Output Mode"), PRM_Name("radius", "Radius"),
    PRM_Name("fall_off", "Fall_off"), PRM_Name("positive", "Positive"),       PRM_Name("negative", "Negative"),
};

// Both menus default to ordinal 0, so a new node starts in "AO" mode with "positive" output. The
// radius starts at 0.02 within its range of 0 to 1.
PRM_Template RayTracedTemplates[] = {
    PRM_Template(PRM_ORD, 1, &RayTracedNames[0], PRMzeroDefaults, &ModeMenu),
    PRM_Template(PRM_ORD, 1, &RayTracedNames[1], PRMzeroDefaults, &OutputModeMenu),
    PRM_Template(PRM_FLT, 1, &RayTracedNames[2], &RadiusDefault, nullptr, &RadiusRange),
    PRM_Template(PRM_FLT, 1, &RayTracedNames[3], &FallOffDefault, nullptr, &FallOffRange),
    PRM_Template(PRM_RGB, 3, &RayTracedNames[4], PRMoneDefaults),
    PRM_Template(PRM_RGB, 3, &RayTracedNames[5], PRMoneDefaults),
    PRM_Template(),
};

// Even entries are AOV names and odd entries their colours: entry 6 is "aov4" and entry 7 is
// "color4". All the colours share one label, so only the token tells them apart. A ninth pair
// would also need a larger size here and in the header, and two more rows in the AOV node.
PRM_Name AOVsNames[16] = {
    PRM_Name("aov1", "AOV 1"), PRM_Name("color1", "Color"), PRM_Name("aov2", "AOV 2"), PRM_Name("color2", "Color"),
    PRM_Name("aov3", "AOV 3"), PRM_Name("color3", "Color"), PRM_Name("aov4", "AOV 4"), PRM_Name("color4", "Color"),
    PRM_Name("aov5", "AOV 5"), PRM_Name("color5", "Color"), PRM_Name("aov6", "AOV 6"), PRM_Name("color6", "Color"),
    PRM_Name("aov7", "AOV 7"), PRM_Name("color7", "Color"), PRM_Name("aov8", "AOV 8"), PRM_Name("color8", "Color"),
};

// Template and name indices match one to one. A colour left alone is black, since it starts at
// zero in all three components.
PRM_Template AOVsTemplates[] = {
    PRM_Template(PRM_STRING_E, 1, &AOVsNames[0], PRMoneDefaults),
    PRM_Template(PRM_RGB, 3, &AOVsNames[1], PRMzeroDefaults),
    PRM_Template(PRM_STRING_E, 1, &AOVsNames[2], PRMoneDefaults),
    PRM_Template(PRM_RGB, 3, &AOVsNames[3], PRMzeroDefaults),
    PRM_Template(PRM_STRING_E, 1, &AOVsNames[4], PRMoneDefaults),
    PRM_Template(PRM_RGB, 3, &AOVsNames[5], PRMzeroDefaults),
    PRM_Template(PRM_STRING_E, 1, &AOVsNames[6], PRMoneDefaults),
    PRM_Template(PRM_RGB, 3, &AOVsNames[7], PRMzeroDefaults),
    PRM_Template(PRM_STRING_E, 1, &AOVsNames[8], PRMoneDefaults),
    PRM_Template(PRM_RGB, 3, &AOVsNames[9], PRMzeroDefaults),
    PRM_Template(PRM_STRING_E, 1, &AOVsNames[10], PRMoneDefaults),
    PRM_Template(PRM_RGB, 3, &AOVsNames[11], PRMzeroDefaults),
    PRM_Template(PRM_STRING_E, 1, &AOVsNames[12], PRMoneDefaults),
    PRM_Template(PRM_RGB, 3, &AOVsNames[13], PRMzeroDefaults),
    PRM_Template(PRM_STRING_E, 1, &AOVsNames[14], PRMoneDefaults),
    PRM_Template(PRM_RGB, 3, &AOVsNames[15], PRMzeroDefaults),
    PRM_Template(),
};

} // namespace orvhou
