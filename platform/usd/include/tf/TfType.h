#pragma once
// The type registry through which Hydra finds plug-ins: a library defines a
// type under its name with one base and a factory that creates it.

#include "USD_API.h"

#include <functional>
#include <string>

class HfPluginBase;

class TfType {
public:
    using Factory = std::function<HfPluginBase *()>;

    // Defines (or redefines) the type `name` with the single base `base`.
    USD_API static TfType Define(const std::string &name, const std::string &base, Factory factory);
    template <class T, class Base>
    static TfType Define(const std::string &name, const std::string &base) {
        return Define(name, base, [] { return static_cast<HfPluginBase *>(new T()); });
    }
    // The defined type of that name; an unknown type when there is none.
    USD_API static TfType FindByName(const std::string &name);

    bool IsUnknown() const { return name.empty(); }
    const std::string &GetTypeName() const { return name; }
    USD_API std::string GetBaseTypeName() const;
    // A new object of the type from its factory; null for an unknown type.
    USD_API HfPluginBase *Manufacture() const;

private:
    std::string name;
};
