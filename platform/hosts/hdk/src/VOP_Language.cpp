/*
 * Supplies the single language object that all VOP nodes share and lets tests change how it maps
 * types. The base class keeps every type as it is.
 */
#include "VOP/VOP_Language.h"

#include "FakeLanguage.h"
#include "hdk/TestNetwork.h"

#include <map>
#include <mutex>

namespace {

// Conditions types by a mapping tests may set.
class MappedLanguage : public VOP_Language {
public:
    // One lookup, not a chain: with 1 to 2 and 2 to 3 mapped, type 1 gives 2.
    VOP_Type conditionType(VOP_Type type) const override {
        std::lock_guard lock(myMutex);
        auto it = myMapping.find(type);
        return it == myMapping.end() ? type : it->second;
    }
    void set(std::map<VOP_Type, VOP_Type> mapping) {
        std::lock_guard lock(myMutex);
        // Replaces the whole mapping, so keys from an earlier call are gone.
        myMapping = std::move(mapping);
    }

private:
    mutable std::mutex myMutex;
    std::map<VOP_Type, VOP_Type> myMapping;
};

// Built on first use, which avoids depending on the order of static initialisation.
MappedLanguage &Language() {
    static MappedLanguage language;
    return language;
}

} // namespace

VOP_Type VOP_Language::conditionType(VOP_Type type) const { return type; }

namespace hdk {

const VOP_Language &FakeLanguage() { return Language(); }

namespace testing {
void SetTypeConditioning(std::map<VOP_Type, VOP_Type> mapping) { Language().set(std::move(mapping)); }
} // namespace testing

} // namespace hdk
