#pragma once
// SDK header: maya/MString.h
#include "maya/MHostApi.h"

#include <string>

class MAYA_HOST_API MString {
public:
    MString() = default;
    MString(const char *text) : text(text ? text : "") {}
    MAYA_NOT_IN_SDK MString(const std::string &text) : text(text) {}
    const char *asChar() const { return text.c_str(); }
    unsigned length() const { return static_cast<unsigned>(text.size()); }
    MString &toLowerCase();
    // Position of the first occurrence of `other`, or -1.
    int indexW(const MString &other) const;
    int asInt() const;
    MString operator+(const MString &other) const { return MString((text + other.text).c_str()); }
    MString &operator+=(const MString &other) {
        text += other.text;
        return *this;
    }
    bool operator==(const MString &other) const { return text == other.text; }
    bool operator!=(const MString &other) const { return text != other.text; }
    // The fake's and the tests' way to the text; the SDK has asChar(),
    // asUTF8() and length().
    MAYA_NOT_IN_SDK const std::string &str() const { return text; }

private:
    std::string text;
};
