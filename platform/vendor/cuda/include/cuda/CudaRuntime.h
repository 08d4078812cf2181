#pragma once
// The CUDA runtime calls the core's OptiX denoiser makes, as a layer of our
// own. This platform has no GPU: "device memory" is host memory, a device
// pointer is a host address, and every call runs at once on the calling
// thread, so the default stream is always idle. Buffers of the kernel layer
// are therefore addressable as device memory as they are (their data()
// pointer is their device pointer).
//
// Errors follow the runtime's rules: a failing call returns its error and
// also leaves it as the calling thread's last error, which cudaGetLastError
// returns and clears.

#include <cstddef>

#define ORVANE_CUDA_API __attribute__((visibility("default")))

enum cudaError_t : int {
    cudaSuccess = 0,
    cudaErrorInvalidValue = 1,
    cudaErrorMemoryAllocation = 2,
    cudaErrorInitializationError = 3,
    cudaErrorInvalidDevice = 101,
    cudaErrorInvalidDevicePointer = 17,
    cudaErrorUnknown = 999,
};

enum cudaMemcpyKind : int {
    cudaMemcpyHostToHost = 0,
    cudaMemcpyHostToDevice = 1,
    cudaMemcpyDeviceToHost = 2,
    cudaMemcpyDeviceToDevice = 3,
    cudaMemcpyDefault = 4,
};

// The one device of this platform has index 0; any other index is
// cudaErrorInvalidDevice.
ORVANE_CUDA_API cudaError_t cudaSetDevice(int device);
// bytes of zeroed memory aligned to 256 bytes; 0 bytes gives a null pointer.
ORVANE_CUDA_API cudaError_t cudaMalloc(void **pointer, size_t bytes);
// Null is accepted (and used to make sure the runtime is started); a pointer
// that cudaMalloc did not return is cudaErrorInvalidDevicePointer.
ORVANE_CUDA_API cudaError_t cudaFree(void *pointer);
// Copies bytes between any two addresses (regions may overlap); a null
// address with a non-zero size is cudaErrorInvalidValue.
ORVANE_CUDA_API cudaError_t cudaMemcpy(void *destination, const void *source, size_t bytes, cudaMemcpyKind kind);
ORVANE_CUDA_API cudaError_t cudaMemset(void *pointer, int value, size_t bytes);
ORVANE_CUDA_API cudaError_t cudaDeviceSynchronize();
// The calling thread's last error, which is then cleared.
ORVANE_CUDA_API cudaError_t cudaGetLastError();
ORVANE_CUDA_API const char *cudaGetErrorName(cudaError_t error);
ORVANE_CUDA_API const char *cudaGetErrorString(cudaError_t error);
