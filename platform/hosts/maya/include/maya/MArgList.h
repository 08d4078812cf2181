/*
 * Holds a command's arguments in order, each as a variant that remembers whether it was added as a
 * string, int, double or bool. The addArg overloads all go through Add, and the typed readers
 * convert an item by its index.
 */
#pragma once
// SDK header: maya/MArgList.h
#include "maya/MStatus.h"
#include "maya/MString.h"

#include <variant>
#include <vector>

class MAYA_HOST_API MArgList {
public:
    using Item = std::variant<MString, int, double, bool>;
    MArgList() = default;
    unsigned length(MStatus * = nullptr) const { return static_cast<unsigned>(items.size()); }
    MStatus addArg(const MString &value) { return Add(value); }
    // Without this overload a string literal would pick the bool one, since pointer to bool is a
    // standard conversion and beats the user-defined one to MString.
    MStatus addArg(const char *value) { return Add(MString(value)); }
    MStatus addArg(int value) { return Add(value); }
    MStatus addArg(double value) { return Add(value); }
    MStatus addArg(bool value) { return Add(value); }
    // As Maya converts: numbers from numbers or numeric text, 0 otherwise.
    int asInt(unsigned index, MStatus *status = nullptr) const;
    double asDouble(unsigned index, MStatus *status = nullptr) const;
    bool asBool(unsigned index, MStatus *status = nullptr) const;
    MString asString(unsigned index, MStatus *status = nullptr) const;
    // The reference is to the live storage, so a later addArg can invalidate iterators and item
    // references taken from it.
    const std::vector<Item> &Items() const { return items; }

private:
    MStatus Add(const Item &item) {
        items.push_back(item);
        return MStatus::kSuccess;
    }
    std::vector<Item> items;
};
