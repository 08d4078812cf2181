/*
 * Allocates a primvar's bytes from count and element size: 3 Float3 values take 48.
 */
#include "Scene/Primvar.h"

namespace orvane {

Primvar::Primvar(PrimvarVaryingType varying, PrimvarDataType type, uint32_t count)
    : varyingType(varying), dataType(type), data(static_cast<size_t>(count) * PrimvarElementSize(type)),
      numElements(count) {}

} // namespace orvane
