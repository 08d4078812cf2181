#pragma once
// The type registry through which Hydra finds plug-ins: a library defines a
// type under its name with one base and a factory that creates it.

#include "USD_API.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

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
    // The factory object of a type whose objects are not plug-ins (USD
    // imaging's adapters): the library derives its own factory from it.
    class USD_API FactoryBase {
    public:
        virtual ~FactoryBase();
    };
    // Defines (or redefines) the type without a plug-in factory.
    USD_API static TfType Define(const std::string &name, const std::string &base);
    USD_API void SetFactory(std::shared_ptr<FactoryBase> factory) const;
    template <class T>
    T *GetFactory() const {
        return dynamic_cast<T *>(GetFactoryBase());
    }
    USD_API FactoryBase *GetFactoryBase() const;

    // The defined type of that name; an unknown type when there is none.
    USD_API static TfType FindByName(const std::string &name);
    // Every defined type whose base is `base`, in name order.
    USD_API static std::vector<TfType> FindDirectlyDerived(const std::string &base);

    bool IsUnknown() const { return name.empty(); }
    const std::string &GetTypeName() const { return name; }
    USD_API std::string GetBaseTypeName() const;
    // A new object of the type from its factory; null for an unknown type.
    USD_API HfPluginBase *Manufacture() const;

private:
    std::string name;
};
