#pragma once
// SDK header: maya/MStatus.h
#include "maya/MHostApi.h"

class MString;

class MAYA_HOST_API MStatus {
public:
    enum MStatusCode { kSuccess = 0, kFailure = 1, kInvalidParameter = 2, kNotFound = 3 };
    MStatus() = default;
    MStatus(MStatusCode code) : code(code) {}
    explicit operator bool() const { return code == kSuccess; }
    bool operator==(MStatusCode other) const { return code == other; }
    bool operator!=(MStatusCode other) const { return code != other; }
    MStatusCode statusCode() const { return code; }
    // Writes the text and the status to standard error (recorded by the fake).
    void perror(const MString &text) const;

private:
    MStatusCode code = kSuccess;
};
