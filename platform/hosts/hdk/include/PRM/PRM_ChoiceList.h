#pragma once
// SDK header: PRM/PRM_ChoiceList.h
// A menu over a list of names that ends with an empty name. The plug-in
// names the menu type values it uses itself.

#include "PRM/PRM_Name.h"

enum PRM_ChoiceListType : int {};

class PRM_ChoiceList {
public:
    constexpr PRM_ChoiceList(PRM_ChoiceListType type, PRM_Name *items) : myType(type), myItems(items) {}

    constexpr PRM_ChoiceListType getType() const { return myType; }
    constexpr const PRM_Name *getChoiceNames() const { return myItems; }

private:
    PRM_ChoiceListType myType;
    PRM_Name *myItems;
};
