#pragma once
// Test hooks of the CUDA layer: make the calls of one name fail, to exercise
// the callers' error paths. Process-wide; not for production code.

#include <cuda/CudaRuntime.h>

namespace cuda_test {

// Every later call of the function of that name ("cudaMalloc",
// "cudaMemcpy", ..., "cudaGetLastError" for an error pending after a
// kernel) returns `error` (and sets it as the last error) until
// FailCall(name, cudaSuccess) or Reset.
ORVANE_CUDA_API void FailCall(const char *name, cudaError_t error);
// Clears the failures and the calling thread's last error.
ORVANE_CUDA_API void Reset();
// Bytes allocated by cudaMalloc and not yet freed.
ORVANE_CUDA_API size_t LiveBytes();

} // namespace cuda_test
