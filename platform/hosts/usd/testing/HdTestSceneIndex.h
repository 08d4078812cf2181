/*
 * Lets a test build scene-index prims by hand and serve them by path. The retained data sources
 * hold fixed values or named children, and containers nest by holding other containers as
 * children. A test places such a container in an HdSceneIndexPrim, stores it with SetPrim and has
 * the code under test read it through GetPrim.
 */
#pragma once
// A scene index that answers from prims a test gives it, and retained data
// sources to build their data from.

#include "hd/HdSceneIndexBase.h"

#include <map>
#include <memory>
#include <utility>

namespace usdtest {

class HdRetainedContainerDataSource : public HdContainerDataSource {
public:
    using Entries = std::map<TfToken, HdDataSourceBaseHandle>;
    explicit HdRetainedContainerDataSource(Entries entries = {}) : entries(std::move(entries)) {}
    static std::shared_ptr<HdRetainedContainerDataSource> New(Entries entries = {}) {
        return std::make_shared<HdRetainedContainerDataSource>(std::move(entries));
    }
    // Names come in the sort order of the map and not in the order the test listed them.
    TfTokenVector GetNames() override {
        TfTokenVector names;
        for (const auto &entry : entries) names.push_back(entry.first);
        return names;
    }
    // A missing name gives null, so test the handle before using it.
    HdDataSourceBaseHandle Get(const TfToken &name) override {
        const auto it = entries.find(name);
        return it == entries.end() ? nullptr : it->second;
    }

private:
    Entries entries;
};

// Ignores the time it is asked for, so the value is constant over the shutter.
template <class T>
class HdRetainedTypedSampledDataSource : public HdTypedSampledDataSource<T> {
public:
    explicit HdRetainedTypedSampledDataSource(T value) : value(std::move(value)) {}
    static std::shared_ptr<HdRetainedTypedSampledDataSource> New(T value) {
        return std::make_shared<HdRetainedTypedSampledDataSource>(std::move(value));
    }
    T GetTypedValue(float) override { return value; }

private:
    T value;
};

// A value of any type, the same at every time.
class HdRetainedSampledDataSource : public HdSampledDataSource {
public:
    explicit HdRetainedSampledDataSource(VtValue value) : value(std::move(value)) {}
    VtValue GetValue(float) override { return value; }

private:
    VtValue value;
};

class HdTestSceneIndex : public HdSceneIndexBase {
public:
    // Replaces an earlier prim at the path and sends no notice of the change.
    void SetPrim(const SdfPath &path, HdSceneIndexPrim prim) { prims[path] = std::move(prim); }
    // An unknown path gives a default-constructed prim instead of an error.
    HdSceneIndexPrim GetPrim(const SdfPath &path) const override {
        const auto it = prims.find(path);
        return it == prims.end() ? HdSceneIndexPrim{} : it->second;
    }

private:
    std::map<SdfPath, HdSceneIndexPrim> prims;
};

} // namespace usdtest
