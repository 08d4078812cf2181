#pragma once
// SDK header: VOP/VOP_Types.h
// Houdini's VOP data types, by number. The plug-in names the values it
// uses itself.

enum VOP_Type : int {};
