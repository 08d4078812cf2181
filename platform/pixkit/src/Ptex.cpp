/*
 * Reports every load as failed, naming the path, and leaves the caller's atlas untouched.
 */
#include "pixkit/Ptex.h"

#include "Report.h"

namespace orvane::image {

bool LoadPtexAtlas(const std::string &path, PtexAtlasData &, uint32_t) {
    return detail::Fail("cannot load '" + path + "': Ptex support is not available in this build");
}

} // namespace orvane::image
