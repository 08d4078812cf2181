/*
 * Builds a node's parameters from its template list and answers reads and enabling by name.
 * Numbers of every kind are stored as doubles, one per component, while a string parameter has a
 * single text. Reads go through find, which throws for an unknown name or component.
 */
#include "OP/OP_Parameters.h"

#include "UT/UT_Unsupported.h"

#include <cmath>

namespace {

bool IsText(PRM_Type type) { return type == PRM_STRING || type == PRM_STRING_E; }

} // namespace

OP_Parameters::OP_Parameters(const PRM_Template *templates) {
    // A null list gives no parameters; any other must end with the terminator.
    for (const PRM_Template *t = templates; t && t->getType() != PRM_LIST_TERMINATOR; ++t) {
        Parm parm{t, t->getToken() ? t->getToken() : "", {}, {}, {}};
        // A vector size of 0 still gives one component.
        const int size = t->getVectorSize() > 0 ? t->getVectorSize() : 1;
        const PRM_Default *defaults = t->getFactoryDefaults();
        if (IsText(t->getType())) {
            // Without a default the text stays empty.
            if (defaults && defaults[0].getString())
                parm.text = defaults[0].getString();
        } else {
            for (int i = 0; i < size; ++i)
                parm.values.push_back(defaults ? defaults[i].getFloat() : 0.0);
        }
        // Strings get enabled flags too, which find uses as the component count for both kinds.
        parm.enabled.assign(size, true);
        myParms.push_back(std::move(parm));
    }
}

OP_Parameters::~OP_Parameters() = default;

// A negative vectorIndex addresses all components. An unknown name or an index out of range
// changes nothing and returns false, unlike the reads, which throw.
bool OP_Parameters::enableParm(const char *name, bool enabled, int vectorIndex) {
    for (Parm &parm : myParms) {
        if (parm.name != name)
            continue;
        bool changed = false;
        for (size_t i = 0; i < parm.enabled.size(); ++i) {
            if (vectorIndex >= 0 && static_cast<size_t>(vectorIndex) != i)
                continue;
            // Compared before the store, so setting a flag to its present value does not count as
            // a change.
            changed |= parm.enabled[i] != enabled;
            parm.enabled[i] = enabled;
        }
        return changed;
    }
    return false;
}

const OP_Parameters::Parm &OP_Parameters::find(const char *name, int vectorIndex, const char *call) const {
    for (const Parm &parm : myParms)
        if (parm.name == name && vectorIndex >= 0 && static_cast<size_t>(vectorIndex) < parm.enabled.size())
            return parm;
    // Unsupported never returns, so no return value is needed after it.
    hdk::Unsupported((std::string(call) + " of a parameter component the node does not have: " + name).c_str());
}

int OP_Parameters::evalInt(const char *name, int vectorIndex, double) const {
    const Parm &parm = find(name, vectorIndex, "OP_Parameters::evalInt");
    if (IsText(parm.tmpl->getType()))
        hdk::Unsupported("OP_Parameters::evalInt of a string parameter");
    // lround rounds halves away from zero: 2.5 reads as 3 and -2.5 as -3.
    return static_cast<int>(std::lround(parm.values[vectorIndex]));
}

double OP_Parameters::evalFloat(const char *name, int vectorIndex, double) const {
    const Parm &parm = find(name, vectorIndex, "OP_Parameters::evalFloat");
    if (IsText(parm.tmpl->getType()))
        hdk::Unsupported("OP_Parameters::evalFloat of a string parameter");
    return parm.values[vectorIndex];
}

std::string OP_Parameters::evalString(const char *name, int vectorIndex, double) const {
    const Parm &parm = find(name, vectorIndex, "OP_Parameters::evalString");
    if (!IsText(parm.tmpl->getType()))
        hdk::Unsupported("OP_Parameters::evalString of a numeric parameter");
    // Any valid component gives the same text.
    return parm.text;
}
