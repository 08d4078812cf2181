/*
 * Carries the description of a set of curves as one value, filled at construction and read through
 * const getters. Nothing checks that the counts and the indices agree, so a reader must do so
 * before it indexes points.
 */
#pragma once
// A basis-curves topology: curve type, basis, wrap, per-strand vertex counts
// and optional curve indices.

#include "tf/TfToken.h"
#include "vt/VtArray.h"

class HdBasisCurvesTopology {
public:
    HdBasisCurvesTopology() = default;
    HdBasisCurvesTopology(TfToken curveType, TfToken basis, TfToken wrap, VtIntArray curveVertexCounts,
                          VtIntArray curveIndices)
        : curveType(std::move(curveType)), basis(std::move(basis)), wrap(std::move(wrap)),
          counts(std::move(curveVertexCounts)), indices(std::move(curveIndices)) {}
    const TfToken &GetCurveType() const { return curveType; }
    const TfToken &GetCurveBasis() const { return basis; }
    const TfToken &GetCurveWrap() const { return wrap; }
    const VtIntArray &GetCurveVertexCounts() const { return counts; }
    const VtIntArray &GetCurveIndices() const { return indices; }
    // An empty index array counts as no indices; the curves then take their vertices in sequence,
    // so counts {4, 3} use vertices 0-3 and 4-6.
    bool HasIndices() const { return !indices.empty(); }

private:
    TfToken curveType{"linear"};
    TfToken basis;
    TfToken wrap{"nonperiodic"};
    VtIntArray counts;
    VtIntArray indices;
};
