/*
 * Pairs an amount with its unit: as() converts to the unit asked for, while value() returns the
 * amount as given.
 */
#pragma once
// SDK header: maya/MDistance.h
#include "maya/MHostApi.h"

class MAYA_HOST_API MDistance {
public:
    enum Unit { kInvalid = 0, kInches = 1, kFeet = 2, kYards = 3, kMiles = 4, kMillimeters = 5, kCentimeters = 6,
                kKilometers = 7, kMeters = 8 };
    MDistance() = default;
    MDistance(double value, Unit unit) : amount(value), distanceUnit(unit) {}
    double as(Unit unit) const;
    double value() const { return amount; }

private:
    double amount = 0.0;
    // A default-constructed distance is therefore 0 centimetres.
    Unit distanceUnit = kCentimeters;
};
