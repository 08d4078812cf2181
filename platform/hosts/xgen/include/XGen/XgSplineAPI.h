#pragma once
// SDK header: XGen/XgSplineAPI.h
// XGen's spline API: the interactive groom's render data and the iterator
// over its primitives.
#include "XGen/XgHostApi.h"

// Over the batches of spline data: each batch holds its points per motion
// sample, a width per point and per primitive an (offset, length) record
// among `primitiveInfoStride` numbers.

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

// The spline data of an interactive-groom description, loaded from the
// binary form its render data writes.

#include <istream>
#include <memory>

namespace XGenSplineAPI {

class XGEN_HOST_API XgFnSpline {
public:
    XgFnSpline();
    ~XgFnSpline();
    XgFnSpline(const XgFnSpline &) = delete;
    XgFnSpline &operator=(const XgFnSpline &) = delete;
    // Reads `size` bytes of the stream; false (and no data) when they are
    // not spline data.
    bool load(std::istream &stream, size_t size, float frame);
    // Runs the description's script over the loaded splines.
    bool executeScript();
    // The batches of the loaded data.
    XgItSpline iterator() const;

    struct Data;

private:
    std::shared_ptr<Data> data;
};

} // namespace XGenSplineAPI
