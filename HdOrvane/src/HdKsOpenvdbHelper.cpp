/*
 * Loads a Houdini library at run time and asks its one bound function for VDB grids. The
 * constructor may stop at a missing variable, library or symbol; in each case function stays null
 * and GetGrid answers null.
 */
#include "HdKsOpenvdbHelper.h"

#include "GEO/GEO_PrimVDB.h"
#include <pxr/base/arch/library.h>
#include <pxr/base/tf/diagnostic.h>

#include <cstdlib>

PXR_NAMESPACE_USING_DIRECTIVE

HdKsOpenvdbHelper &HdKsOpenvdbHelper::Get() {
    static HdKsOpenvdbHelper helper;
    return helper;
}

HdKsOpenvdbHelper::HdKsOpenvdbHelper() {
    const char *hfs = std::getenv("HFS");
    if (!hfs) return;
    const std::string path = std::string(hfs) + "/houdini/dso/USD_SopVol" + ARCH_LIBRARY_SUFFIX;
    // NOW makes unresolved symbols fail at this call instead of at first use, and LOCAL keeps the
    // library's symbols from being offered to libraries loaded later.
    library = ArchLibraryOpen(path, ARCH_LIBRARY_NOW | ARCH_LIBRARY_LOCAL);
    if (!library) {
        const std::string reason = ArchLibraryError();
        TF_RUNTIME_ERROR("Failed to load USD_SopVol library: %s", reason.empty() ? "unknown reason" : reason.c_str());
        return;
    }
    function = reinterpret_cast<Function>(ArchLibraryGetSymbolAddress(library, "SOPgetVDBVolumePrimitive"));
    if (!function) TF_RUNTIME_ERROR("USD_SopVol missing required symbol: SOPgetVDBVolumePrimitive");
}

HdKsOpenvdbHelper::~HdKsOpenvdbHelper() {
    if (library) ArchLibraryClose(library);
}

const openvdb::GridBase *HdKsOpenvdbHelper::GetGrid(const std::string &filePath, const std::string &fieldName) const {
    if (!function) return nullptr;
    GEO_PrimVDB *primitive = function(filePath.c_str(), fieldName.c_str());
    if (!primitive) return nullptr;
    // Our reference keeps the primitive while its grid is placed and taken;
    // the grid itself lives on in the SOP cache after we drop it.
    primitive->incref();
    // Comes before the grid pointer is taken, so that the caller receives the grid after its
    // placement is updated.
    GEO_PrimVDB::GridAccessor::updateGridTranslates(*primitive);
    const openvdb::GridBase *grid = primitive->getGridPtr();
    primitive->decref();
    return grid;
}
