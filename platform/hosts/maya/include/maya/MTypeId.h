/*
 * Wraps an unsigned id compared by value; a default-built one is 0.
 */
#pragma once
// SDK header: maya/MTypeId.h
class MTypeId {
public:
    MTypeId() = default;
    explicit MTypeId(unsigned id) : value(id) {}
    unsigned id() const { return value; }
    bool operator==(const MTypeId &other) const { return value == other.value; }

private:
    unsigned value = 0;
};
