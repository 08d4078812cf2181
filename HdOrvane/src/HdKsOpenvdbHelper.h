#pragma once
// Access to the VDB grids of volumes that live in Houdini SOP networks
// (field files "op:..."). Houdini's USD_SopVol library serves them; the
// delegate does not link it but opens it at run time from the Houdini
// installation that "HFS" names, and binds its one function.

#include <openvdb/Grid.h>

#include <string>

class GEO_PrimVDB;

class HdKsOpenvdbHelper {
public:
    // The process-wide loader, made on first use (once, also when threads
    // race), closed at exit.
    static HdKsOpenvdbHelper &Get();

    // Opens the library now: nothing (and no message) without "HFS"; a
    // runtime error when it cannot be opened or lacks the function.
    HdKsOpenvdbHelper();
    ~HdKsOpenvdbHelper();
    HdKsOpenvdbHelper(const HdKsOpenvdbHelper &) = delete;
    HdKsOpenvdbHelper &operator=(const HdKsOpenvdbHelper &) = delete;

    bool Bound() const { return function != nullptr; }
    // The grid of the SOP volume, or null. The grid stays Houdini's (its SOP
    // cache owns it): the caller uses it at once and does not keep it.
    const openvdb::GridBase *GetGrid(const std::string &filePath, const std::string &fieldName) const;

private:
    using Function = GEO_PrimVDB *(*)(const char *filePath, const char *fieldName);
    void *library = nullptr;
    Function function = nullptr;
};
