#pragma once
// The Houdini VOP types the operators state, by the number Houdini gives
// each. Every one goes through the node's language before it is set.

#include "VOP/VOP_Types.h"

namespace orvhou::vop_type {

inline constexpr VOP_Type FourChannels = VOP_Type(1); // four-channel Perlin output
inline constexpr VOP_Type Vector = VOP_Type(2);       // three components; three-channel Perlin output
inline constexpr VOP_Type Float = VOP_Type(3);
inline constexpr VOP_Type Integer = VOP_Type(4);      // also toggles and menus
inline constexpr VOP_Type String = VOP_Type(5);
inline constexpr VOP_Type TwoChannels = VOP_Type(9);  // two-channel Perlin output
inline constexpr VOP_Type Color = VOP_Type(25);
inline constexpr VOP_Type Shader = VOP_Type(33);      // the surface shader an AOVs node wraps

} // namespace orvhou::vop_type
