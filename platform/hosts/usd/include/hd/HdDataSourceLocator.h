#pragma once
// Paths into a prim's data sources, and sets of them: what an invalidation
// says changed. The empty locator stands for all of a prim's data.

#include "USD_API.h"
#include "tf/TfToken.h"

#include <vector>

class HdDataSourceLocator {
public:
    HdDataSourceLocator() = default;
    explicit HdDataSourceLocator(TfTokenVector elements) : elements(std::move(elements)) {}
    bool IsEmpty() const { return elements.empty(); }
    const TfTokenVector &GetElements() const { return elements; }
    // Whether one is a prefix of the other.
    bool Intersects(const HdDataSourceLocator &other) const;

private:
    TfTokenVector elements;
};

class USD_API HdDataSourceLocatorSet {
public:
    HdDataSourceLocatorSet() = default;
    // The set holding the empty locator: everything.
    static const HdDataSourceLocatorSet &UniversalSet();
    void insert(const HdDataSourceLocator &locator) { locators.push_back(locator); }
    bool IsEmpty() const { return locators.empty(); }
    bool Intersects(const HdDataSourceLocator &locator) const;

private:
    std::vector<HdDataSourceLocator> locators;
};
