#pragma once
// SDK header: PRM/PRM_Default.h
// One component's default value: a number, a text (none when null) and how
// the text is meant (0: literally).

#include "HDK_API.h"

class PRM_Default {
public:
    constexpr PRM_Default(double value = 0, const char *string = nullptr, int meaning = 0)
        : myFloat(value), myString(string), myMeaning(meaning) {}

    constexpr double getFloat() const { return myFloat; }
    constexpr const char *getString() const { return myString; }
    constexpr int getMeaning() const { return myMeaning; }

private:
    double myFloat;
    const char *myString;
    int myMeaning;
};

// Houdini's shared defaults, one entry per component of the widest vector
// parameter: 1 and 0 in every component.
extern HDK_API PRM_Default PRMoneDefaults[];
extern HDK_API PRM_Default PRMzeroDefaults[];
