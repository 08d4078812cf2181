#pragma once
// Test hooks of the OptiX layer: a missing library or entry, failing calls
// by name, and counters of what was called. Process-wide; not for
// production code.

#include <optix/Optix.h>

namespace optix_test {

// OPTIX_ERROR_LIBRARY_NOT_FOUND (7804): optixLoaderOpen finds no library;
// OPTIX_ERROR_ENTRY_SYMBOL_NOT_FOUND (7805): the library lacks its entry;
// OPTIX_SUCCESS: both are found again.
ORVANE_OPTIX_API void FailLoad(OptixResult code);
// Every later call of that table entry ("optixDenoiserInvoke", ...) returns
// `code` until FailCall(name, OPTIX_SUCCESS) or Reset.
ORVANE_OPTIX_API void FailCall(const char *name, OptixResult code);
// Clears the failures and the counters.
ORVANE_OPTIX_API void Reset();
// optixLoaderOpen calls, and calls through the table, since the last Reset.
ORVANE_OPTIX_API unsigned LoadAttempts();
ORVANE_OPTIX_API unsigned TableCalls();
// Denoisers alive now.
ORVANE_OPTIX_API unsigned LiveDenoisers();

} // namespace optix_test
