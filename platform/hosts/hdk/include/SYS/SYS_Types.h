#pragma once
// SDK header: SYS/SYS_Types.h
// Houdini's sized integer types, of which the layer uses the index type of
// its arrays.

#include <cstdint>

typedef std::int64_t int64;
typedef int64 exint;
