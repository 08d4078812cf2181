/*
 * Gives each kind of Rprim change its own bit and answers questions about a mask that the caller
 * passes in. Those tests are static and use no stored state. Instancer bits are different: they
 * live in a map keyed by path, next to a mutex, and are read and changed through the member
 * functions.
 */
#pragma once
// Hydra's change bookkeeping: the dirty bits of Rprims and the tests on them.

#include "USD_API.h"
#include "hd/HdTypes.h"
#include "sdf/SdfPath.h"
#include "tf/TfToken.h"

#include <map>
#include <mutex>

class HdChangeTracker {
public:
    // Each flag is a single bit, so masks combine with | and are tested with &.
    enum RprimDirtyBits : HdDirtyBits {
        Clean = 0,
        InitRepr = 1 << 0,
        Varying = 1 << 1,
        DirtyPrimID = 1 << 2,
        DirtyExtent = 1 << 3,
        DirtyDisplayStyle = 1 << 4,
        DirtyPoints = 1 << 5,
        DirtyPrimvar = 1 << 6,
        DirtyMaterialId = 1 << 7,
        DirtyTopology = 1 << 8,
        DirtyTransform = 1 << 9,
        DirtyVisibility = 1 << 10,
        DirtyNormals = 1 << 11,
        DirtyDoubleSided = 1 << 12,
        DirtyCullStyle = 1 << 13,
        DirtySubdivTags = 1 << 14,
        DirtyWidths = 1 << 15,
        DirtyInstancer = 1 << 16,
        DirtyInstanceIndex = 1 << 17,
        DirtyRepr = 1 << 18,
        DirtyRenderTag = 1 << 19,
        DirtyComputationPrimvarDesc = 1 << 20,
        DirtyCategories = 1 << 21,
        DirtyVolumeField = 1 << 22,
        // Bits 0 to 22, which is 0x7FFFFF. A flag added at 1 << 23 would fall outside this mask
        // unless the shift here grows with it.
        AllSceneDirtyBits = (1u << 23) - 1,
        // Sets the bits above the named flags as well, so it is not equal to AllSceneDirtyBits.
        AllDirty = ~0u,
    };

    static bool IsVisibilityDirty(HdDirtyBits bits, const SdfPath &) { return (bits & DirtyVisibility) != 0; }
    static bool IsTransformDirty(HdDirtyBits bits, const SdfPath &) { return (bits & DirtyTransform) != 0; }
    static bool IsTopologyDirty(HdDirtyBits bits, const SdfPath &) { return (bits & DirtyTopology) != 0; }
    // True for a change to any primvar, including the three that have a bit of their own.
    static bool IsAnyPrimvarDirty(HdDirtyBits bits, const SdfPath &) {
        return (bits & (DirtyPoints | DirtyNormals | DirtyWidths | DirtyPrimvar)) != 0;
    }
    static bool IsPrimvarDirty(HdDirtyBits bits, const SdfPath &, const TfToken &name);

    // The dirty bits of an instancer, and clearing them (the fake's index
    // keeps them per instancer).
    USD_API HdDirtyBits GetInstancerDirtyBits(const SdfPath &id) const;
    USD_API void MarkInstancerClean(const SdfPath &id, HdDirtyBits newBits = Clean);
    USD_API void MarkInstancerDirty(const SdfPath &id, HdDirtyBits bits);

private:
    // Mutable so that the const getter can lock it too.
    mutable std::mutex mutex;
    std::map<SdfPath, HdDirtyBits> instancerBits;
};

// Points, normals and widths react to their own bit or to the general one. With only DirtyNormals
// set, "normals" is dirty while "points" and "displayColor" are not; with DirtyPrimvar set, every
// name is dirty.
inline bool HdChangeTracker::IsPrimvarDirty(HdDirtyBits bits, const SdfPath &, const TfToken &name) {
    if (name == "points") return (bits & (DirtyPoints | DirtyPrimvar)) != 0;
    if (name == "normals") return (bits & (DirtyNormals | DirtyPrimvar)) != 0;
    if (name == "widths") return (bits & (DirtyWidths | DirtyPrimvar)) != 0;
    return (bits & DirtyPrimvar) != 0;
}
