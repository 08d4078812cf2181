/*
 * Carries what a plug-in states about one parameter from its static tables to the code that builds
 * nodes. The constructor stores its arguments unchanged and the getters hand them back, so nothing
 * is checked or copied here. OP_Parameters walks an array of these records until it meets the
 * terminator type and makes one parameter from each record before it.
 */
#pragma once
// SDK header: PRM/PRM_Template.h
// The description of one parameter from which Houdini builds the parameter
// of every node of an operator: a plain record of what the plug-in gave.
// Every pointer is borrowed from the plug-in's static objects.

#include "PRM/PRM_ChoiceList.h"
#include "PRM/PRM_Default.h"
#include "PRM/PRM_Name.h"
#include "PRM/PRM_Range.h"
#include "PRM/PRM_Type.h"

// Declared only, since the record holds pointers to these types and never looks inside them.
class PRM_SpareData;
class PRM_ConditionalBase;
using PRM_Callback = int (*)(void *data, int index, double time, const class PRM_Template *tmpl);

class PRM_Template {
public:
    // Every argument has a default, so PRM_Template() is the terminator that must close each list.
    constexpr PRM_Template(PRM_Type type = PRM_LIST_TERMINATOR, int vectorSize = 0, PRM_Name *name = nullptr,
                           PRM_Default *defaults = nullptr, PRM_ChoiceList *choices = nullptr,
                           const PRM_Range *range = nullptr, PRM_Callback callback = nullptr,
                           PRM_SpareData *spare = nullptr, int parmGroup = 1, const char *helpText = nullptr,
                           const PRM_ConditionalBase *condition = nullptr)
        : myType(type), myVectorSize(vectorSize), myName(name), myDefaults(defaults), myChoices(choices),
          myRange(range), myCallback(callback), mySpare(spare), myParmGroup(parmGroup), myHelpText(helpText),
          myCondition(condition) {}

    constexpr PRM_Type getType() const { return myType; }
    constexpr int getVectorSize() const { return myVectorSize; }
    constexpr const PRM_Name *getNamePtr() const { return myName; }
    // Null when the template has no name; OP_Parameters then stores an empty name.
    constexpr const char *getToken() const { return myName ? myName->getToken() : nullptr; }
    constexpr const char *getLabel() const { return myName ? myName->getLabel() : nullptr; }
    // One default per component (null: none given).
    constexpr const PRM_Default *getFactoryDefaults() const { return myDefaults; }
    constexpr const PRM_ChoiceList *getChoiceListPtr() const { return myChoices; }
    constexpr const PRM_Range *getRangePtr() const { return myRange; }
    constexpr PRM_Callback getCallback() const { return myCallback; }
    constexpr const PRM_SpareData *getSparePtr() const { return mySpare; }
    constexpr int getParmGroup() const { return myParmGroup; }
    constexpr const char *getHelpText() const { return myHelpText; }
    constexpr const PRM_ConditionalBase *getConditionalBasePtr() const { return myCondition; }

private:
    PRM_Type myType;
    // Zero or less is stored as given; OP_Parameters counts it as one component.
    int myVectorSize;
    PRM_Name *myName;
    // A numeric parameter needs at least as many entries here as it has components, because
    // OP_Parameters reads one for each; a string parameter uses the first entry only.
    PRM_Default *myDefaults;
    PRM_ChoiceList *myChoices;
    const PRM_Range *myRange;
    PRM_Callback myCallback;
    PRM_SpareData *mySpare;
    int myParmGroup;
    const char *myHelpText;
    const PRM_ConditionalBase *myCondition;
};
