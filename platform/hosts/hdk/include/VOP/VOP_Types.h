#pragma once
// Houdini's VOP data types, by number. The plug-in names the values it
// uses itself.

enum VOP_Type : int {};
