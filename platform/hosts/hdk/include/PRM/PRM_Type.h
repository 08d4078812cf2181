#pragma once
// SDK header: PRM/PRM_Type.h
// The kinds of parameter a template describes. A list of templates ends with
// PRM_LIST_TERMINATOR.

enum PRM_Type {
    PRM_LIST_TERMINATOR = 0,
    PRM_FLT,
    PRM_INT,
    PRM_ORD,
    PRM_TOGGLE,
    PRM_RGB,
    PRM_XYZ,
    PRM_STRING,
    PRM_STRING_E,
};
