/*
 * Numeric type codes, in which kLong and k2Long equal kInt and k2Int, so a switch cannot list both
 * names.
 */
#pragma once
// SDK header: maya/MFnNumericData.h
class MFnNumericData {
public:
    enum Type { kInvalid = 0, kBoolean = 1, kByte = 2, kChar = 3, kShort = 4, k2Short = 5, kInt = 7, k2Int = 8,
                kLong = kInt, k2Long = k2Int, kFloat = 11, kDouble = 14, k3Float = 13 };
};
