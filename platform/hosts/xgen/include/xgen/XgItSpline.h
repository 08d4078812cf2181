#pragma once
// Over the batches of spline data: each batch holds its points per motion
// sample, a width per point and per primitive an (offset, length) record
// among `primitiveInfoStride` numbers.
#include "xgen/XgHostApi.h"

#include <cstddef>
#include <memory>

namespace XGenSplineAPI {

struct SgVec3f {
    float x, y, z;
};

class XgFnSpline;

class XGEN_HOST_API XgItSpline {
public:
    bool isDone() const;
    void next();
    const SgVec3f *positions(unsigned int sample = 0) const;
    const float *width(unsigned int sample = 0) const;
    unsigned int primitiveCount() const;
    const unsigned int *primitiveInfos() const;
    unsigned int primitiveInfoStride() const;

private:
    friend class XgFnSpline;
    std::shared_ptr<const void> data; // the reader's data, kept alive
    size_t batch = 0;
};

} // namespace XGenSplineAPI
