/*
 * Holds the fixed names that the delegate, the scene data and the tests must agree on. Each struct
 * gives its tokens their text through default member initializers, and the macro after it makes
 * one constant table and a pointer to it. Code compares or looks up by the token's text, so a
 * changed string breaks matching even though everything still compiles.
 */
#pragma once
// Hydra's token tables, reached as HdTokens->name and so on. Only the
// entries the delegate uses are here.

#include "tf/TfToken.h"

// Inline variables let many source files include this header without duplicate definitions. The
// storage comes first because the pointer takes its address; the pointer is const, so a table
// cannot be swapped at run time. The macro ends in its own semicolon, so uses need none.
#define HD_TOKEN_TABLE(Type, Name)                                                                            \
    inline const Type Name##_storage{};                                                                       \
    inline const Type *const Name = &Name##_storage;

struct HdTokensType {
    TfToken leftHanded{"leftHanded"};
    TfToken rightHanded{"rightHanded"};
    // A primvar name here; HdPrimTypeTokens->points has the same text but names a prim type, so
    // the two tokens mean different things by where they are used.
    TfToken points{"points"};
    TfToken widths{"widths"};
    TfToken normals{"normals"};
    TfToken velocities{"velocities"};
    TfToken transform{"transform"};
    TfToken full{"full"};
    TfToken preview{"preview"};
    TfToken lightLink{"lightLink"};
    TfToken displayColor{"displayColor"};
};
HD_TOKEN_TABLE(HdTokensType, HdTokens)

struct HdPrimTypeTokensType {
    // Prim types, as passed to the render index's Insert calls; Sprims and Bprims are also keyed
    // by them there.
    TfToken mesh{"mesh"};
    TfToken basisCurves{"basisCurves"};
    TfToken points{"points"};
    TfToken volume{"volume"};
    TfToken camera{"camera"};
    TfToken material{"material"};
    TfToken instancer{"instancer"};
    TfToken domeLight{"domeLight"};
    TfToken rectLight{"rectLight"};
    TfToken simpleLight{"simpleLight"};
    TfToken sphereLight{"sphereLight"};
    TfToken diskLight{"diskLight"};
    TfToken distantLight{"distantLight"};
    TfToken cylinderLight{"cylinderLight"};
    TfToken renderBuffer{"renderBuffer"};
};
HD_TOKEN_TABLE(HdPrimTypeTokensType, HdPrimTypeTokens)

struct HdAovTokensType {
    TfToken color{"color"};
    TfToken depth{"depth"};
    TfToken cameraDepth{"cameraDepth"};
    TfToken primId{"primId"};
    TfToken instanceId{"instanceId"};
    TfToken elementId{"elementId"};
    TfToken edgeId{"edgeId"};
    TfToken pointId{"pointId"};
    TfToken normal{"normal"};
    TfToken Neye{"Neye"};
};
HD_TOKEN_TABLE(HdAovTokensType, HdAovTokens)

struct HdCameraTokensType {
    TfToken focusDistance{"focusDistance"};
    TfToken focalLength{"focalLength"};
    TfToken verticalAperture{"verticalAperture"};
    TfToken horizontalAperture{"horizontalAperture"};
    TfToken clippingRange{"clippingRange"};
    TfToken fStop{"fStop"};
    TfToken shutterOpen{"shutterOpen"};
    TfToken shutterClose{"shutterClose"};
};
HD_TOKEN_TABLE(HdCameraTokensType, HdCameraTokens)

struct HdLightTokensType {
    TfToken angle{"angle"};
    TfToken colorTemperature{"colorTemperature"};
    TfToken enableColorTemperature{"enableColorTemperature"};
    TfToken exposure{"exposure"};
    TfToken height{"height"};
    TfToken intensity{"intensity"};
    TfToken radius{"radius"};
    TfToken length{"length"};
    // The member name drops the colon that the text keeps, as with the two shadow tokens below; a
    // lookup has to use the text "texture:file", not "textureFile".
    TfToken textureFile{"texture:file"};
    TfToken width{"width"};
    TfToken diffuse{"diffuse"};
    TfToken specular{"specular"};
    TfToken normalize{"normalize"};
    TfToken shadowColor{"shadow:color"};
    TfToken shadowDistance{"shadow:distance"};
};
HD_TOKEN_TABLE(HdLightTokensType, HdLightTokens)

struct HdPrimvarRoleTokensType {
    TfToken color{"color"};
    TfToken normal{"normal"};
    TfToken point{"point"};
    TfToken textureCoordinate{"textureCoordinate"};
};
HD_TOKEN_TABLE(HdPrimvarRoleTokensType, HdPrimvarRoleTokens)

struct UsdLuxTokensType {
    // The full attribute name, with its "inputs:" prefix, unlike the bare names in HdLightTokens.
    TfToken inputsShapingConeAngle{"inputs:shaping:cone:angle"};
    TfToken inputsShapingConeSoftness{"inputs:shaping:cone:softness"};
    TfToken treatAsPoint{"treatAsPoint"};
};
HD_TOKEN_TABLE(UsdLuxTokensType, UsdLuxTokens)

struct UsdVolTokensType {
    // The prim type of a volume's field, while filePath and fieldName are parameters read from
    // such a prim.
    TfToken openvdbAsset{"openvdbAsset"};
    TfToken field{"field"};
    TfToken filePath{"filePath"};
    TfToken fieldName{"fieldName"};
};
HD_TOKEN_TABLE(UsdVolTokensType, UsdVolTokens)

struct HdInstancerTokensType {
    // Primvar names on an instancer, with the "hydra:" prefix as part of the text.
    TfToken instanceTranslations{"hydra:instanceTranslations"};
    TfToken instanceRotations{"hydra:instanceRotations"};
    TfToken instanceScales{"hydra:instanceScales"};
    TfToken instanceTransforms{"hydra:instanceTransforms"};
};
HD_TOKEN_TABLE(HdInstancerTokensType, HdInstancerTokens)
