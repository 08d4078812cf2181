#pragma once
// SDK header: GEO/GEO_PrimVDB.h
// A VDB volume primitive of a SOP's geometry: one OpenVDB grid and the
// primitive's own translation, which reaches the grid's transform only when
// the grid placement is refreshed. Reference-counted: the SOP cache holds
// one reference, and whoever borrows the primitive takes and drops its own;
// the last drop deletes it.

#include "HDK_API.h"

#include <openvdb/Grid.h>

#include <atomic>

class HDK_API GEO_PrimVDB {
public:
    class HDK_API GridAccessor {
    public:
        // Moves the grid's transform so that index (0, 0, 0) lies at the
        // primitive's translation (the grid's own transform before that
        // being its placement relative to the primitive).
        static void updateGridTranslates(const GEO_PrimVDB &prim);
    };

    // One reference, the creator's.
    GEO_PrimVDB(openvdb::GridBase::Ptr grid, const openvdb::Vec3d &translate);
    GEO_PrimVDB(const GEO_PrimVDB &) = delete;
    GEO_PrimVDB &operator=(const GEO_PrimVDB &) = delete;

    const openvdb::GridBase *getGridPtr() const { return grid.get(); }
    const openvdb::Vec3d &getTranslate() const { return translate; }

    void incref() const;
    void decref() const;
    int getRefCount() const { return references.load(); }

private:
    ~GEO_PrimVDB();

    openvdb::GridBase::Ptr grid;
    openvdb::math::Transform::Ptr local;
    openvdb::Vec3d translate;
    mutable std::atomic<int> references{1};
};
