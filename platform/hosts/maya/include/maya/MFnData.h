#pragma once
// SDK header: maya/MFnData.h
class MFnData {
public:
    enum Type { kInvalid = 0, kNumeric = 1, kString = 4, kStringArray = 5, kMatrix = 6 };
};
