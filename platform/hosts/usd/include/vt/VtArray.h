/*
 * Adds a const data accessor to std::vector and names the arrays of common element types; the
 * aliases need only forward declarations, but an element type must be complete before its array is
 * used.
 */
#pragma once
// Hydra's array value: a contiguous sequence of one element type.

#include <initializer_list>
#include <vector>

template <class T>
class VtArray : public std::vector<T> {
public:
    using std::vector<T>::vector;
    VtArray() = default;
    VtArray(std::initializer_list<T> values) : std::vector<T>(values) {}
    // Gives read access without choosing the mutable data() overload on a non-const array.
    const T *cdata() const { return this->data(); }
};

class GfVec2f;
class GfVec3f;
class GfVec4f;
class GfMatrix4d;
class TfToken;
class SdfPath;

using VtIntArray = VtArray<int>;
using VtUIntArray = VtArray<unsigned int>;
using VtFloatArray = VtArray<float>;
using VtDoubleArray = VtArray<double>;
using VtVec2fArray = VtArray<GfVec2f>;
using VtVec3fArray = VtArray<GfVec3f>;
using VtVec4fArray = VtArray<GfVec4f>;
using VtMatrix4dArray = VtArray<GfMatrix4d>;
using VtTokenArray = VtArray<TfToken>;
