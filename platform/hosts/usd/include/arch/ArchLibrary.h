#pragma once
// USD's loader of shared libraries at run time (dlopen and its kin here).

#include "USD_API.h"

#include <string>

// A handle of the opened library, or null (ArchLibraryError then says why).
USD_API void *ArchLibraryOpen(const std::string &filename, int flag);
// The text of the last failure of the calling thread; empty when there is none.
USD_API std::string ArchLibraryError();
// 0 on success.
USD_API int ArchLibraryClose(void *handle);
// The address of the named symbol in the library, or null.
USD_API void *ArchLibraryGetSymbolAddress(void *handle, const char *name);
