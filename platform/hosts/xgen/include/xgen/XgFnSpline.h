#pragma once
// The spline data of an interactive-groom description, loaded from the
// binary form its render data writes.
#include "xgen/XgItSpline.h"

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
