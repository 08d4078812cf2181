#pragma once
// SDK header: maya/MImage.h
// An image of 8-bit or float channels; depth 0 until it is created.
#include "maya/MHostApi.h"
#include "maya/MStatus.h"

#include <vector>

class MAYA_HOST_API MImage {
public:
    enum MPixelType { kUnknown = 0, kByte = 1, kFloat = 2 };
    MStatus create(unsigned width, unsigned height, unsigned channels = 4, MPixelType type = kByte);
    MStatus getSize(unsigned &width, unsigned &height) const;
    // Bytes per pixel: channels times the channel size; 0 before create.
    unsigned depth() const;
    MPixelType pixelType() const { return type; }
    // How many times create ran on this image (the layer's own, for tests).
    int creations() const { return created; }

private:
    unsigned width = 0, height = 0, channels = 0;
    MPixelType type = kUnknown;
    std::vector<unsigned char> bytes;
    int created = 0;
};
