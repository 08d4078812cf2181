#pragma once
// SDK header: maya/MFileObject.h
// A file name and its resolution; the fake resolves a path to its own folder
// and name.
#include "maya/MString.h"

class MAYA_HOST_API MFileObject {
public:
    void setRawFullName(const MString &name) { raw = name; }
    MString rawFullName() const { return raw; }
    // The folder, with a trailing "/".
    MString resolvedPath() const;
    MString resolvedName() const;
    MString resolvedFullName() const { return raw; }

private:
    MString raw;
};
