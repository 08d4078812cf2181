// USD imaging's adapter base and the scene-index data it hands out.
#include "hd/HdDataSourceLocator.h"
#include "usdImaging/UsdImagingDataSourcePrim.h"
#include "usdImaging/UsdImagingPrimAdapter.h"

#include <algorithm>

// Two locators intersect when one is a prefix of the other. With a/b against a, one element is
// compared and they match; a/b against a/c compares two and fails. An empty locator compares none,
// so it intersects everything.
bool HdDataSourceLocator::Intersects(const HdDataSourceLocator &other) const {
    const size_t n = std::min(elements.size(), other.elements.size());
    return std::equal(elements.begin(), elements.begin() + n, other.elements.begin());
}

// Holds a single empty locator, which by the prefix rule intersects any other.
const HdDataSourceLocatorSet &HdDataSourceLocatorSet::UniversalSet() {
    static const HdDataSourceLocatorSet universal = [] {
        HdDataSourceLocatorSet set;
        set.insert(HdDataSourceLocator());
        return set;
    }();
    return universal;
}

// A set without locators intersects nothing, not even the empty locator.
bool HdDataSourceLocatorSet::Intersects(const HdDataSourceLocator &locator) const {
    return std::any_of(locators.begin(), locators.end(), [&](const auto &l) { return l.Intersects(locator); });
}

// The base data source names no children and answers null for any name.
TfTokenVector UsdImagingDataSourcePrim::GetNames() { return {}; }
HdDataSourceBaseHandle UsdImagingDataSourcePrim::Get(const TfToken &) { return nullptr; }

UsdImagingPrimAdapter::~UsdImagingPrimAdapter() = default;
// The base adapter contributes no subprims, and the type and data queries below agree with that by
// giving an empty token and null.
TfTokenVector UsdImagingPrimAdapter::GetImagingSubprims(const UsdPrim &) { return {}; }
TfToken UsdImagingPrimAdapter::GetImagingSubprimType(const UsdPrim &, const TfToken &) { return TfToken(); }
HdContainerDataSourceHandle UsdImagingPrimAdapter::GetImagingSubprimData(const UsdPrim &, const TfToken &,
                                                                         const UsdImagingDataSourceStageGlobals &) {
    return nullptr;
}
// An empty set means that a property change makes nothing dirty.
HdDataSourceLocatorSet UsdImagingPrimAdapter::InvalidateImagingSubprim(const UsdPrim &, const TfToken &,
                                                                       const TfTokenVector &,
                                                                       UsdImagingPropertyInvalidationType) {
    return HdDataSourceLocatorSet();
}
bool UsdImagingPrimAdapter::IsSupported(const UsdImagingIndexProxy *) const { return true; }
