/*
 * Wraps a std::vector behind Houdini's names and signed index type, so storage, copying and growth
 * follow the vector's rules.
 */
#pragma once
// SDK header: UT/UT_Array.h
// Houdini's growable array, with the members the layer and its plug-ins use.

#include "SYS/SYS_Types.h"

#include <cstddef>
#include <vector>

template <typename T> class UT_Array {
public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    UT_Array() = default;

    // The index of the appended element.
    exint append(const T &t) {
        myItems.push_back(t);
        // The size is read after the push, so appending to an array of two elements returns 2.
        return static_cast<exint>(myItems.size()) - 1;
    }
    exint entries() const { return static_cast<exint>(myItems.size()); }
    exint size() const { return entries(); }
    bool isEmpty() const { return myItems.empty(); }
    void clear() { myItems.clear(); }

    // The index is not checked. It must lie from 0 to entries() - 1, as a negative one turns into
    // a huge unsigned value.
    T &operator()(exint i) { return myItems[static_cast<std::size_t>(i)]; }
    const T &operator()(exint i) const { return myItems[static_cast<std::size_t>(i)]; }
    T &operator[](exint i) { return myItems[static_cast<std::size_t>(i)]; }
    const T &operator[](exint i) const { return myItems[static_cast<std::size_t>(i)]; }

    // Iterators and element references may dangle after append, which can move the storage.
    iterator begin() { return myItems.begin(); }
    iterator end() { return myItems.end(); }
    const_iterator begin() const { return myItems.begin(); }
    const_iterator end() const { return myItems.end(); }

    // Needs an operator== on T; arrays are equal when sizes and elements match in order.
    bool operator==(const UT_Array &other) const { return myItems == other.myItems; }
    bool operator!=(const UT_Array &other) const { return !(*this == other); }

private:
    std::vector<T> myItems;
};
