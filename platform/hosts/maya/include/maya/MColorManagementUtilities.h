/*
 * Answers through one static call whether colour management is on.
 */
#pragma once
// SDK header: maya/MColorManagementUtilities.h
#include "maya/MHostApi.h"

class MAYA_HOST_API MColorManagementUtilities {
public:
    static bool isColorManagementEnabled();
};
