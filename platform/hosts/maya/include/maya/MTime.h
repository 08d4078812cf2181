#pragma once
// SDK header: maya/MTime.h
#include "maya/MHostApi.h"

class MAYA_HOST_API MTime {
public:
    enum Unit { kInvalid = 0, kHours = 1, kMinutes = 2, kSeconds = 3, kMilliseconds = 4, kGames = 5, kFilm = 6,
                kPALFrame = 7, kNTSCFrame = 8 };
    MTime() = default;
    MTime(double value, Unit unit = kFilm) : amount(value), timeUnit(unit) {}
    double value() const { return amount; }
    Unit unit() const { return timeUnit; }
    double as(Unit unit) const;
    // The user-interface unit (film, 24 frames per second, unless a test sets another).
    static Unit uiUnit();

private:
    double amount = 0.0;
    Unit timeUnit = kFilm;
};
