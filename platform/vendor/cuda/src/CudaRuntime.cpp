/*
 * Stands in for device memory with host allocations and runs copies and fills directly on the
 * calling thread. Calls that return an error code first ask injected() whether a test wants them
 * to fail, then check their arguments. The allocation table and the injected failures are shared
 * by the process under one mutex, while the last error belongs to each thread.
 */
#include <cuda/CudaRuntime.h>
#include <cuda/CudaTestHooks.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

struct Runtime {
    std::mutex mutex;
    std::unordered_map<void *, size_t> allocations;
    std::map<std::string, cudaError_t, std::less<>> failing;
};

Runtime &runtime() {
    static Runtime r;
    return r;
}

// A later successful call does not reset this; it stays until cudaGetLastError or Reset runs on
// the same thread.
thread_local cudaError_t lastError = cudaSuccess;

cudaError_t fail(cudaError_t error) {
    lastError = error;
    return error;
}

// The error a test asked this call to fail with, or cudaSuccess.
cudaError_t injected(const char *name) {
    // The lock is released on return, before the caller does its own work. cudaMalloc and cudaFree
    // lock the same non-recursive mutex afterwards, so holding it across them would deadlock.
    Runtime &r = runtime();
    std::lock_guard lock{r.mutex};
    if (r.failing.empty()) return cudaSuccess;
    const auto it = r.failing.find(name);
    return it == r.failing.end() ? cudaSuccess : it->second;
}

} // namespace

cudaError_t cudaSetDevice(int device) {
    if (const cudaError_t e = injected("cudaSetDevice")) return fail(e);
    return device == 0 ? cudaSuccess : fail(cudaErrorInvalidDevice);
}

cudaError_t cudaMalloc(void **pointer, size_t bytes) {
    if (const cudaError_t e = injected("cudaMalloc")) return fail(e);
    if (!pointer) return fail(cudaErrorInvalidValue);
    *pointer = nullptr;
    if (bytes == 0) return cudaSuccess;
    // aligned_alloc wants a size that is a multiple of the alignment: 300 bytes become 555 / 256 =
    // 2 blocks, or 512. The table still records 300, which is what LiveBytes counts.
    const size_t rounded = (bytes + 255u) / 256u * 256u;
    void *p = std::aligned_alloc(256u, rounded);
    if (!p) return fail(cudaErrorMemoryAllocation);
    std::memset(p, 0, rounded);
    Runtime &r = runtime();
    std::lock_guard lock{r.mutex};
    r.allocations.emplace(p, bytes);
    *pointer = p;
    return cudaSuccess;
}

cudaError_t cudaFree(void *pointer) {
    if (const cudaError_t e = injected("cudaFree")) return fail(e);
    if (!pointer) return cudaSuccess;
    Runtime &r = runtime();
    {
        std::lock_guard lock{r.mutex};
        // Erasing doubles as the ownership check, so a second free of the same pointer is refused.
        // It must come before std::free: once released, the address may be handed to another
        // thread, whose emplace would find the old entry still there.
        if (r.allocations.erase(pointer) == 0) return fail(cudaErrorInvalidDevicePointer);
    }
    std::free(pointer);
    return cudaSuccess;
}

cudaError_t cudaMemcpy(void *destination, const void *source, size_t bytes, cudaMemcpyKind kind) {
    if (const cudaError_t e = injected("cudaMemcpy")) return fail(e);
    // Checked before the size, so a bad kind fails even for 0 bytes. A valid kind changes nothing,
    // since both sides are host addresses.
    if (kind < cudaMemcpyHostToHost || kind > cudaMemcpyDefault) return fail(cudaErrorInvalidValue);
    if (bytes == 0) return cudaSuccess;
    if (!destination || !source) return fail(cudaErrorInvalidValue);
    std::memmove(destination, source, bytes);
    return cudaSuccess;
}

cudaError_t cudaMemset(void *pointer, int value, size_t bytes) {
    if (const cudaError_t e = injected("cudaMemset")) return fail(e);
    if (bytes == 0) return cudaSuccess;
    if (!pointer) return fail(cudaErrorInvalidValue);
    std::memset(pointer, value, bytes);
    return cudaSuccess;
}

cudaError_t cudaDeviceSynchronize() {
    if (const cudaError_t e = injected("cudaDeviceSynchronize")) return fail(e);
    return cudaSuccess;
}

cudaError_t cudaGetLastError() {
    // The injected error replaces a pending one, which is dropped. It bypasses fail(), so it is
    // not left behind as the last error.
    if (const cudaError_t e = injected("cudaGetLastError")) {
        lastError = cudaSuccess;
        return e;
    }
    const cudaError_t e = lastError;
    lastError = cudaSuccess;
    return e;
}

const char *cudaGetErrorName(cudaError_t error) {
    switch (error) {
    case cudaSuccess: return "cudaSuccess";
    case cudaErrorInvalidValue: return "cudaErrorInvalidValue";
    case cudaErrorMemoryAllocation: return "cudaErrorMemoryAllocation";
    case cudaErrorInitializationError: return "cudaErrorInitializationError";
    case cudaErrorInvalidDevice: return "cudaErrorInvalidDevice";
    case cudaErrorInvalidDevicePointer: return "cudaErrorInvalidDevicePointer";
    case cudaErrorUnknown: return "cudaErrorUnknown";
    }
    return "cudaErrorUnknown";
}

const char *cudaGetErrorString(cudaError_t error) {
    switch (error) {
    case cudaSuccess: return "no error";
    case cudaErrorInvalidValue: return "invalid argument";
    case cudaErrorMemoryAllocation: return "out of memory";
    case cudaErrorInitializationError: return "initialization error";
    case cudaErrorInvalidDevice: return "invalid device ordinal";
    case cudaErrorInvalidDevicePointer: return "invalid device pointer";
    case cudaErrorUnknown: return "unknown error";
    }
    return "unknown error";
}

namespace cuda_test {

void FailCall(const char *name, cudaError_t error) {
    Runtime &r = runtime();
    std::lock_guard lock{r.mutex};
    if (error == cudaSuccess) r.failing.erase(name);
    else r.failing[name] = error;
}

void Reset() {
    Runtime &r = runtime();
    std::lock_guard lock{r.mutex};
    r.failing.clear();
    // Only the calling thread's error is cleared; other threads keep theirs.
    lastError = cudaSuccess;
}

size_t LiveBytes() {
    Runtime &r = runtime();
    std::lock_guard lock{r.mutex};
    size_t total = 0;
    for (const auto &[p, bytes] : r.allocations) total += bytes;
    return total;
}

} // namespace cuda_test
