#pragma once
// How the core reaches the OptiX library of the display driver, as the
// operating system's loader would give it: a handle for the library's file
// name and its exported entries by name. The one library this platform has
// is "nvoptix.dll" (also found as "libnvoptix.so.1"); its one entry is
// "optixQueryFunctionTable" (an OptixQueryFunctionTable_t).

#include <optix/Optix.h>

// A handle of the library, or null when no library of that name exists.
ORVANE_OPTIX_API void *optixLoaderOpen(const char *fileName);
// The entry of that name, or null.
ORVANE_OPTIX_API void *optixLoaderSymbol(void *library, const char *symbol);
