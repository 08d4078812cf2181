/*
 * Constructs a geometry from its id and edits its flag word by mask.
 */
#include "Scene/Geometry.h"

namespace orvane {

Geometry::Geometry(const std::string &id) : id(id) {}

void Geometry::SetFlag(uint32_t mask, bool on) noexcept {
    if (on) flags |= mask;
    else flags &= ~mask;
}

} // namespace orvane
