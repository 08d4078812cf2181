/*
 * Defines three template lists, a menu and two single names in the same style as the operators'
 * parameter tables. The name arrays and menu items are private to this source, and the exported
 * templates and menu reach them by address. Each template refers to its name by index, so the two
 * arrays of a pair must keep the same order.
 */
#include "UnusedParameterTemplates.h"

namespace orvhou {
namespace {

// Being in an unnamed namespace, this does not clash with the constant of the same name beside the
// operators' templates; a change to one does not reach the other.
constexpr PRM_ChoiceListType MenuType = PRM_ChoiceListType(4097);

// This array has no terminator, since it is indexed and not walked; the list that ends with an
// empty entry is the template one.
PRM_Name ColorCorrectNames[] = {
    PRM_Name("input_Color", "Input Color"), PRM_Name("hue", "Hue"),
    PRM_Name("saturation", "Saturation"),   PRM_Name("gamma", "Gamma"),
    PRM_Name("lift", "Lift"),               PRM_Name("gain", "Gain"),
    PRM_Name("contrast", "Contrast"),       PRM_Name("contrast_pivot", "Contrast Pivot"),
    PRM_Name("exposure", "Exposure"),
};

PRM_Name RemapNames[] = {
    PRM_Name("input", "Input"),     PRM_Name("inlow", "Input Low"),   PRM_Name("inhigh", "Input High"),
    PRM_Name("outlow", "Output Low"), PRM_Name("outhigh", "Output High"),
};

PRM_Name SurfaceInputNames[] = {
    PRM_Name("volumetric", "Volumetric"),
    PRM_Name("subsurfaceColor", "Subsurface Color"),
    PRM_Name("subsurfaceOpacity", "Subsurface Opacity"),
    PRM_Name("subsurfaceDirectionality", "Subsurface Directionality"),
    PRM_Name("opacity", "Opacity"),
    PRM_Name("emission", "Emission"),
    PRM_Name("displacement", "Displacement"),
};

// The empty name ends the menu; without it a walk over the items would run past the array.
PRM_Name SwitchItems[] = {PRM_Name("last", "Output Last Input Value"), PRM_Name("zero", "Output Zero"), PRM_Name()};

} // namespace

// Factors such as saturation, gamma, gain and contrast start at one, while the hue, lift, pivot
// and exposure start at zero.
PRM_Template ColorCorrectTemplates[] = {
    PRM_Template(PRM_RGB, 3, &ColorCorrectNames[0], PRMzeroDefaults),
    PRM_Template(PRM_FLT, 1, &ColorCorrectNames[1], PRMzeroDefaults),
    PRM_Template(PRM_FLT, 1, &ColorCorrectNames[2], PRMoneDefaults),
    PRM_Template(PRM_FLT, 1, &ColorCorrectNames[3], PRMoneDefaults),
    PRM_Template(PRM_FLT, 1, &ColorCorrectNames[4], PRMzeroDefaults),
    PRM_Template(PRM_FLT, 1, &ColorCorrectNames[5], PRMoneDefaults),
    PRM_Template(PRM_FLT, 1, &ColorCorrectNames[6], PRMoneDefaults),
    PRM_Template(PRM_FLT, 1, &ColorCorrectNames[7], PRMzeroDefaults),
    PRM_Template(PRM_FLT, 1, &ColorCorrectNames[8], PRMzeroDefaults),
    PRM_Template(),
};

// The lows start at zero and the highs at one, so input and output ranges both begin as 0 to 1.
PRM_Template RemapTemplates[] = {
    PRM_Template(PRM_FLT, 1, &RemapNames[0], PRMzeroDefaults),
    PRM_Template(PRM_FLT, 1, &RemapNames[1], PRMzeroDefaults),
    PRM_Template(PRM_FLT, 1, &RemapNames[2], PRMoneDefaults),
    PRM_Template(PRM_FLT, 1, &RemapNames[3], PRMzeroDefaults),
    PRM_Template(PRM_FLT, 1, &RemapNames[4], PRMoneDefaults),
    PRM_Template(),
};

// Colour entries take three components and the directionality and displacement take one, so each
// size must agree with its type.
PRM_Template SurfaceInputTemplates[] = {
    PRM_Template(PRM_TOGGLE, 1, &SurfaceInputNames[0], PRMzeroDefaults),
    PRM_Template(PRM_RGB, 3, &SurfaceInputNames[1], PRMoneDefaults),
    PRM_Template(PRM_RGB, 3, &SurfaceInputNames[2], PRMoneDefaults),
    PRM_Template(PRM_FLT, 1, &SurfaceInputNames[3], PRMzeroDefaults),
    PRM_Template(PRM_RGB, 3, &SurfaceInputNames[4], PRMoneDefaults),
    PRM_Template(PRM_RGB, 3, &SurfaceInputNames[5], PRMzeroDefaults),
    PRM_Template(PRM_FLT, 1, &SurfaceInputNames[6], PRMzeroDefaults),
    PRM_Template(),
};

// The items have internal linkage, so other sources reach them only through this menu.
PRM_ChoiceList SwitchMenu(MenuType, SwitchItems);
PRM_Name OutOfBoundsName("outofbounds", "Out Of Bounds");
PRM_Name ThinName("thin", "Thin");

} // namespace orvhou
